#include "platform/win/PowerOff.h"

#include <QProcess>
#include <QStringList>

#include "platform/win/Trace.h"

namespace platform {

namespace {
std::unique_ptr<PowerOffService> gService;
}

bool LogindPowerOff::PowerOff() {
    // Absolute path: the power-off must not run whatever "systemctl" comes first on PATH.
    const int code = QProcess::execute(QStringLiteral("/usr/bin/systemctl"), {QStringLiteral("poweroff")});
    if (code != 0) {
        Trace("<LogindPowerOff::PowerOff> systemctl poweroff failed with " + std::to_string(code));
        return false;
    }
    return true;
}

PowerOffService& ThePowerOffService() {
    if (!gService) gService = std::make_unique<LogindPowerOff>();
    return *gService;
}

std::unique_ptr<PowerOffService> SetPowerOffService(std::unique_ptr<PowerOffService> service) {
    auto previous = std::move(gService);
    gService = std::move(service);
    return previous;
}

}  // namespace platform
