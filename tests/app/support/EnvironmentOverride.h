#pragma once

// An environment variable set for as long as the object lives; what was there before comes
// back after. A fixture declares it before its window, so the window sees it when it reads it:
//
//   EnvironmentOverride reducedMotion{"QUILM_REDUCE_MOTION", "1"};
//   MainWindowDriver ui{...};

#include <QByteArray>
#include <QtGlobal>

namespace quilm::test {

class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
        qputenv(name_, value);
    }
    ~EnvironmentOverride() {
        if (had_)
            qputenv(name_, before_);
        else
            qunsetenv(name_);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray before_;
};

} // namespace quilm::test
