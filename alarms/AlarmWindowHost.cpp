#include "alarms/AlarmWindowHost.h"

namespace {
IAlarmWindowHost& PlainHost() {
    static IAlarmWindowHost plain;
    return plain;
}
std::unique_ptr<IAlarmWindowHost>& Installed() {
    static std::unique_ptr<IAlarmWindowHost> host;
    return host;
}
}  // namespace

IAlarmWindowHost& AlarmWindowHost() { return Installed() ? *Installed() : PlainHost(); }

std::unique_ptr<IAlarmWindowHost> SetAlarmWindowHost(std::unique_ptr<IAlarmWindowHost> host) {
    std::swap(Installed(), host);
    return host;
}
