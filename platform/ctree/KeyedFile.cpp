// Placeholder: every operation reports a file set that is not open.
#include "platform/ctree/KeyedFile.h"

namespace ctree {
struct KeyedFile::Impl { FileSetDefinition def; };
KeyedFile::KeyedFile() : impl_(std::make_unique<Impl>()) {}
KeyedFile::~KeyedFile() = default;
int KeyedFile::Open(const FileSetDefinition& /*definition*/) { return kNotOpen; }
int KeyedFile::Rebuild(const FileSetDefinition& /*definition*/) { return kNotOpen; }
int KeyedFile::Create(const FileSetDefinition& /*definition*/) { return kNotOpen; }
void KeyedFile::Close() {  }
bool KeyedFile::IsOpen() const { return false; }
const FileSetDefinition& KeyedFile::Definition() const { return impl_->def; }
Key KeyedFile::TransformKey(int /*index*/, const Key& /*key*/) const { return {}; }
Key KeyedFile::KeyOfRecord(int /*index*/, const void* /*record*/, std::size_t /*length*/) const { return {}; }
bool KeyedFile::KeyExists(int /*index*/, const Key& /*key*/) { return false; }
int KeyedFile::ReadByKey(int /*index*/, const Key& /*key*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::FirstAtOrAfter(int /*index*/, const Key& /*key*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::FirstAfter(int /*index*/, const Key& /*key*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::LastAtOrBefore(int /*index*/, const Key& /*key*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::LastBefore(int /*index*/, const Key& /*key*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::First(int /*index*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::Last(int /*index*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::Next(int /*index*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::Previous(int /*index*/, void* /*record*/, std::size_t /*capacity*/) { return kNotOpen; }
int KeyedFile::Add(const void* /*record*/, std::size_t /*length*/) { return kNotOpen; }
int KeyedFile::Rewrite(const void* /*record*/, std::size_t /*length*/) { return kNotOpen; }
int KeyedFile::DeleteCurrent() { return kNotOpen; }
std::size_t KeyedFile::CurrentLength() const { return 0; }
int KeyedFile::ReadCurrent(void* /*buffer*/, std::size_t /*bytes*/) const { return kNotOpen; }
std::size_t KeyedFile::Count() { return 0; }
}  // namespace ctree
