#pragma once
// The built workstation run as a process of its own, started as the navigator starts it
// (`/nosplash`, message boxes answered "ok") on the offscreen platform, in the program
// folder `home`. Its standard error is kept in `errors`, where a test waits for a trace
// line and finds what the program said when a check fails. Killed when the object goes,
// if it still runs. Header only; needs Qt6::Core.
#include <filesystem>
#include <utility>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace testsupport {

class WorkstationProcess {
public:
    // `program`: the built workstation; `boundMs`: how long a start or an end may take at
    // most. The bound only keeps a broken program from hanging the suite: a loaded machine
    // may take long, and every wait ends as soon as its event comes.
    WorkstationProcess(const char* program, std::filesystem::path home, int boundMs)
        : program_(QString::fromUtf8(program)), home_(std::move(home)), boundMs_(boundMs) {}
    ~WorkstationProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(boundMs_);
        }
    }
    WorkstationProcess(const WorkstationProcess&) = delete;
    WorkstationProcess& operator=(const WorkstationProcess&) = delete;

    // Starts the program and waits until its standard error holds `traceLine`: false when
    // it ends first or the bound passes. `errors` holds this start's output only.
    bool StartAndWaitFor(const QString& traceLine) {
        // Read now, not at construction: the test may have set TMPDIR since.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAVIVU_HOME"), QString::fromStdString(home_.string()));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAVIVU_MESSAGEBOX_ANSWER"), QStringLiteral("ok"));
        process.setProcessEnvironment(env);
        process.start(program_, {QStringLiteral("/nosplash")});
        if (!process.waitForStarted(boundMs_)) return false;
        errors.clear();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < boundMs_) {
            ReadErrors(200);
            if (errors.contains(traceLine)) return true;
            if (process.state() == QProcess::NotRunning) return false;
        }
        return false;
    }

    // Waits up to `ms` for more standard error, and keeps what came.
    void ReadErrors(int ms) {
        process.waitForReadyRead(ms);
        errors += QString::fromUtf8(process.readAllStandardError());
    }

    QProcess process;
    QString errors;

private:
    QString program_;
    std::filesystem::path home_;
    int boundMs_;
};

}  // namespace testsupport
