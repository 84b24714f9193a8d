#pragma once

// A private X server (Xvfb) on the first free display from :90 on, stopped when this ends.
//
//   XvfbProcess x;
//   ASSERT_TRUE(x.start()) << x.error().toStdString();
//   environment.insert("DISPLAY", x.display());

#include <QProcess>
#include <QString>

namespace quilm::test {

class XvfbProcess {
public:
    ~XvfbProcess();
    bool start();
    // ":93"
    QString display() const { return display_; }
    QString error() const { return error_; }

private:
    QProcess process_;
    QString display_;
    QString error_;
};

} // namespace quilm::test
