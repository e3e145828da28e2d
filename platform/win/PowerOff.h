#pragma once
// Powering the computer off, behind an interface so that tests install a fake: a test
// never powers anything off. The default service asks logind through systemctl.
#include <memory>

namespace platform {

class PowerOffService {
public:
    virtual ~PowerOffService() = default;
    // Requests a forced power-off. False when the request was refused or failed; the
    // caller has already ended its own work and simply ends.
    virtual bool PowerOff() = 0;
};

// Asks logind to power off (/usr/bin/systemctl poweroff, by absolute path).
class LogindPowerOff : public PowerOffService {
public:
    bool PowerOff() override;
};

// The service in use (a LogindPowerOff unless one was installed).
PowerOffService& ThePowerOffService();
// Installs a service (tests install a fake); null puts back the default. Returns the previous one.
std::unique_ptr<PowerOffService> SetPowerOffService(std::unique_ptr<PowerOffService> service);

}  // namespace platform
