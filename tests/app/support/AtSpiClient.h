#pragma once

// An accessibility client in its own process (tests/app/a11y/atspi_client.py, python3-pyatspi)
// reading this test process's windows over AT-SPI, as a screen reader does. Needs the bus and
// display that tests/app/a11y/with-atspi.sh sets up; the test programs of tests/app/a11y run
// under it. Every wait spins this process's event loop, since it is this process that answers.
//
//   AtSpiClient reader;
//   ASSERT_TRUE(reader.startWalking()) << reader.output().toStdString();
//   ... switch views ...
//   ASSERT_TRUE(reader.waitForReading());   // it is still reading
//   ASSERT_TRUE(reader.waitForPasses(reader.passes() + 2));
//
//   const std::optional<QStringList> tree = AtSpiClient::dump();   // "<depth>\t<role>\t<name>"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace quilm::test {

class AtSpiClient {
public:
    AtSpiClient() = default;
    ~AtSpiClient();
    AtSpiClient(const AtSpiClient&) = delete;
    AtSpiClient& operator=(const AtSpiClient&) = delete;

    // True when Qt's AT-SPI bridge is on in this process (with-atspi.sh ran it).
    static bool bridgeExpected();

    // Starts walking the application's tree over and over (this process's, by default) and
    // waits until the client has found it.
    bool startWalking(const QString& application = {},
                      std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Whole walks done so far.
    int passes();
    // Waits until the client has done this many walks; false when the time is up or it ended.
    bool waitForPasses(int count, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Waits until the client has read more of the tree (20 objects) since the last call.
    bool waitForReading(std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Ends the walking; false when the client had already ended by itself.
    bool stop();
    QString output();

    // The showing objects of the application's tree, one "<depth>\t<role>\t<name>" line each;
    // nothing when the client fails.
    static std::optional<QStringList>
    dump(const QString& application = {},
         std::chrono::milliseconds limit = std::chrono::seconds(60));
    // As dump(), each line with two more columns: the object's states, comma-separated
    // ("focusable,focused,showing"), and its text as the Text interface gives it.
    static std::optional<QStringList>
    describe(const QString& application = {},
             std::chrono::milliseconds limit = std::chrono::seconds(60));

    // Does the steps as a person would with keyboard and mouse (XTest on the X server), each
    // one "wait ROLE/NAME", "gone ROLE/NAME", "focus ROLE/NAME", "click ROLE/NAME" (the showing
    // object of that role and name, waited for up to 60 s) or "key K" ("ctrl+q", "Return", or
    // text): see atspi_client.py. True once all are done; the client's transcript goes to
    // `transcript`.
    static bool drive(const QStringList& steps, const QString& application = {},
                      QString* transcript = nullptr,
                      std::chrono::milliseconds limit = std::chrono::minutes(5));

private:
    static std::optional<QStringList> readTree(const QString& mode, const QString& application,
                                               std::chrono::milliseconds limit);
    static void start(QProcess& process, const QString& mode, const QString& application,
                      const QStringList& more = {});
    static bool waitForLine(QProcess& process, QString& output, const QString& line,
                            std::chrono::milliseconds limit);

    QProcess process_;
    QString output_;
    qsizetype seen_ = 0;
};

} // namespace quilm::test
