#include "platform/win/Process.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/win/ProgramFolder.h"
#include "platform/win/Trace.h"

namespace platform {

namespace fs = std::filesystem;

std::optional<fs::path> ProgramFilePath(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string_view::npos) {
        return std::nullopt;
    }
    auto found = FindCaseInsensitive(ProgramFolder(), name);
    if (!found) return std::nullopt;
    std::error_code ec;
    if (!fs::is_regular_file(*found, ec)) return std::nullopt;
    return fs::absolute(*found, ec);
}

ChildProgram::ChildProgram() = default;

ChildProgram::~ChildProgram() {
    if (IsRunning()) Stop(std::chrono::milliseconds(0));
}

bool ChildProgram::Start(std::string_view name, const std::vector<std::string>& arguments) {
    auto path = ProgramFilePath(name);
    if (!path) {
        Trace("<ChildProgram::Start> Not in the program folder: " + std::string(name));
        return false;
    }
    return StartPath(*path, arguments);
}

bool ChildProgram::StartPath(const fs::path& program, const std::vector<std::string>& arguments) {
    if (!program.is_absolute()) {
        Trace("<ChildProgram::Start> Refused, not an absolute path: " + program.string());
        return false;
    }
    if (IsRunning()) return false;
    process_ = std::make_unique<QProcess>();
    QStringList args;
    for (const auto& a : arguments) args << QString::fromStdString(a);
    process_->setProgram(QString::fromStdString(program.string()));
    process_->setArguments(args);
    process_->setWorkingDirectory(QString::fromStdString(ProgramFolder().string()));
    // The helper's output is not ours to read; keep it off our pipes.
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->start();
    if (!process_->waitForStarted(5000)) {
        Trace("<ChildProgram::Start> Cannot start " + program.string());
        process_.reset();
        return false;
    }
    return true;
}

bool ChildProgram::IsRunning() const { return process_ != nullptr && process_->state() != QProcess::NotRunning; }

bool ChildProgram::Stop(std::chrono::milliseconds wait) {
    if (!IsRunning()) return false;
    // A program that ends within the wait keeps its own exit: it is not terminated.
    if (wait.count() > 0 && process_->waitForFinished(static_cast<int>(wait.count()))) return false;
    if (process_->state() == QProcess::NotRunning) return false;
    process_->terminate();
    if (!process_->waitForFinished(1000)) {
        process_->kill();
        process_->waitForFinished(1000);
    }
    return true;
}

}  // namespace platform
