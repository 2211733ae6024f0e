/*
 * Drives a printer connection against a bench of fake printers. The tests cover opening a port and
 * probing it with either the DKR/ECF data query or the native status query, the order in which
 * port detection tries ports and speeds, the per-call mode that closes the port between calls, and
 * the firmware and identity reads. They also cover arming of the post-command dump reset and the
 * DKR/ECF data queries. The fixture hands the connection its `command`, `lastError` and the
 * configured port, speed and auto flag; detection writes the port and speed it finds back into
 * those fields and reports each saved key through the callback. The tests then inspect the fake
 * printers' received commands and raw writes, and the bench's USB and serial open counts.
 */
#include "link/connection.h"

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/printer_link.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::FakePrinter;
using fakeprinter::FakePrinterBench;
using fakeprinter::ReceivedCommand;

// Native answers of a printer with firmware build `build`: 090B field 23, 0402 printer data.
Answer IdentityAnswer(const ReceivedCommand& c, const std::string& build) {
    // The build text goes into the last of 18 fields (index 17); the other fields are "0".
    if (c.code == "090B") {
        std::vector<std::string> data(18, "0");
        data[17] = build;
        return Answer::Native(0, data);
    }
    // Six fields: the first and fourth come back padded in the printer data, and the sixth,
    // "01.02", is the basic software version.
    if (c.code == "0402")
        return Answer::Native(0, {"BE0123456789", "b", "c", "QX-K28 LMIII", "e", "01.02"});
    // Any other command, the probe 0001 and key query 0522 included, gets a plain success.
    return Answer::Ok();
}

class ConnectionTest : public ::testing::Test {
protected:
    // `command` and `connection` are declared after every field the connection's constructor
    // reads. Moving them above those fields would hand it references to members that are not yet
    // constructed.
    ConnectionTest()
        : connection(command, lastError,
                     ConnectionConfig{portAuto, configuredPort, configuredSpeed,
                                      [this](int key) { savedKeys.push_back(key); }}) {
        // Starts every test at protocol variant 0 (native), whatever the link was left at before.
        linktest::Link().SetProtocolVariant(0);
    }

    std::vector<std::string> AllCodes(const std::shared_ptr<FakePrinter>& p) { return p->Codes(); }

    FakePrinterBench bench;
    core::LastErrorRecord lastError;
    // Defaults: auto-detection off, configured port 1 at 9600. Detection overwrites the port and
    // speed when it finds a printer elsewhere.
    uint8_t portAuto = 0;
    int32_t configuredPort = 1;
    int32_t configuredSpeed = 9600;
    std::vector<int> savedKeys;
    PrinterCommand command{bench.link};
    PrinterConnection connection;
};

// ---- probing --------------------------------------------------------------------------------

TEST_F(ConnectionTest, UsbDkrEcfPrinterIsProbedWithTheDataQueryAndKeepsTheDkrEcfSet) {
    // Port 0 is USB. A DKR/ECF printer there answers the first probe: a single SYN byte, then one
    // "1A" request with payload "1|1|". The connection stays on variant 1 after a single USB open.
    auto printer = bench.Add(0, /*dkrEcf=*/true);
    EXPECT_EQ(connection.OpenPortAndProbe(9600, 0, 8, 'n', 1), 0);

    EXPECT_EQ(connection.GetProtocolVariant(), 1);
    EXPECT_FALSE(connection.UsesNativeProtocol());
    EXPECT_EQ(printer->writes.at(0), (std::vector<uint8_t>{fakeprinter::kSyn}));
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(printer->received[0].code, "1A");
    EXPECT_EQ(printer->received[0].payload, (std::vector<uint8_t>{'1', '|', '1', '|'}));
    EXPECT_EQ(connection.state.connectedOverSerial, 0);
    EXPECT_EQ(bench.usbOpens, 1);
}

// A native printer on USB ignores the DKR/ECF probe. The port is closed and reopened, hence two
// USB opens, and only the native probe 0001 is seen as a command.
TEST_F(ConnectionTest, UsbNativePrinterIsReopenedAndProbedWithTheStatusQuery) {
    auto printer = bench.Add(0);
    EXPECT_EQ(connection.OpenPortAndProbe(9600, 0, 8, 'n', 1), 0);

    EXPECT_EQ(connection.GetProtocolVariant(), 0);
    EXPECT_TRUE(connection.UsesNativeProtocol());
    EXPECT_EQ(printer->writes.at(0), (std::vector<uint8_t>{fakeprinter::kSyn}));
    EXPECT_EQ(AllCodes(printer), (std::vector<std::string>{"0001"}));
    EXPECT_EQ(printer->received[0].payload, (std::vector<uint8_t>{0x00, 0x01, 0x1C, 0x00, 0x00}));
    EXPECT_EQ(bench.usbOpens, 2) << "closed after the DKR/ECF probe and opened again";
}

// The earlier USB session used variant 1, yet serial port 3 receives only 0001 and ends on variant
// 0. USB is not reopened: the count stays at 1.
TEST_F(ConnectionTest, SerialPortSeesOnlyTheNativeProbeEvenAfterADkrEcfConnection) {
    bench.Add(0, true);
    auto serial = bench.Add(3);
    ASSERT_EQ(connection.OpenPortAndProbe(9600, 0, 8, 'n', 1), 0);
    ASSERT_FALSE(connection.ClosePortReporting());

    EXPECT_EQ(connection.OpenPortAndProbe(9600, 3, 8, 'n', 1), 0);
    EXPECT_EQ(connection.GetProtocolVariant(), 0);
    EXPECT_EQ(AllCodes(serial), (std::vector<std::string>{"0001"}));
    EXPECT_EQ(bench.usbOpens, 1);
    EXPECT_EQ(connection.state.connectedOverSerial, 1);
}

// The silent printer makes the probe fail with 1, but the link still reports state 1 (open).
// Closing then succeeds, with `ClosePortReporting` returning false.
TEST_F(ConnectionTest, FailedNativeProbeLeavesThePortOpen) {
    auto printer = bench.Add(3);
    printer->script = [](const ReceivedCommand&) { return Answer::Silent(); };
    EXPECT_EQ(connection.OpenPortAndProbe(9600, 3, 8, 'n', 1), 1);
    EXPECT_EQ(linktest::Link().GetState(), 1);
    EXPECT_FALSE(connection.ClosePortReporting());
}

// The firmware number is preset to 305 to show that opening keeps it while closing resets it to
// -1; both operations set `connectionChanged` to 1.
TEST_F(ConnectionTest, OpenAndCloseRaiseTheChangedFlagAndCloseForgetsTheFirmware) {
    bench.Add(2);
    connection.state.connectionChanged = 0;
    connection.state.firmwareNumber = 305;
    PortParams params;
    params.port = 2;
    params.speed = 9600;
    ASSERT_EQ(connection.OpenPort(params), 0);
    EXPECT_EQ(connection.state.connectionChanged, 1);
    EXPECT_EQ(connection.state.firmwareNumber, 305);
    connection.state.connectionChanged = 0;
    ASSERT_EQ(connection.ClosePort(), 0);
    EXPECT_EQ(connection.state.connectionChanged, 1);
    EXPECT_EQ(connection.state.firmwareNumber, -1);
}

// The last-error record is filled beforehand so the test can show a failed open overwrites it: the
// library result becomes the status code and printerStatus becomes 0.
TEST_F(ConnectionTest, FailuresAreStoredAsLibraryResult) {
    PortParams params;
    params.port = 9;  // nothing there
    params.speed = 9600;
    lastError.SetLastError(0, 0, 0x11, 0x22, 0x33);
    EXPECT_EQ(connection.OpenPort(params), status::kNoSuchPort);
    EXPECT_EQ(lastError.libraryResult, status::kNoSuchPort);
    EXPECT_EQ(lastError.printerStatus, 0);

    // A true return means failure here; with no port open it records kNotOpen.
    EXPECT_TRUE(connection.ClosePortReporting()) << "nothing was open";
    EXPECT_EQ(lastError.libraryResult, status::kNotOpen);
}

// ---- detection ------------------------------------------------------------------------------

TEST_F(ConnectionTest, DetectionRefusesMissingBuffersBeforeTouchingAnyPort) {
    // A null first buffer gives parameter error 0x0901 and a null second one 0x0902, for both
    // detection calls. The check happens before any port is opened and leaves the library result
    // at 0.
    std::string text;
    EXPECT_EQ(connection.DetectPort(nullptr, &text), 1);
    EXPECT_EQ(lastError.parameterError, 0x0901);
    EXPECT_EQ(connection.DetectPort(&text, nullptr), 1);
    EXPECT_EQ(lastError.parameterError, 0x0902);
    EXPECT_EQ(connection.DetectSerialPortQuick(nullptr, &text), 1);
    EXPECT_EQ(lastError.parameterError, 0x0901);
    EXPECT_EQ(connection.DetectSerialPortQuick(&text, nullptr), 1);
    EXPECT_EQ(lastError.parameterError, 0x0902);
    EXPECT_EQ(lastError.libraryResult, 0);
    EXPECT_EQ(bench.usbOpens, 0);
    EXPECT_TRUE(bench.serialOpens.empty());
}

// The USB DKR/ECF printer is found on port "0" at "38400". The connection saves the speed key,
// then the port key, updates the configured values and leaves the port open.
TEST_F(ConnectionTest, DetectionOfAUsbDkrEcfPrinterReportsAndSavesTheUsbPort) {
    bench.Add(0, true);
    std::string speed, port;
    EXPECT_EQ(connection.DetectPort(&speed, &port), 0);
    EXPECT_EQ(port, "0");
    EXPECT_EQ(speed, "38400");
    EXPECT_EQ(configuredPort, 0);
    EXPECT_EQ(configuredSpeed, 38400);
    EXPECT_EQ(savedKeys, (std::vector<int>{kConfigKeySpeed, kConfigKeyPort}));
    EXPECT_EQ(connection.GetProtocolVariant(), 1);
    EXPECT_EQ(linktest::Link().GetState(), 1) << "the port found stays open";
    EXPECT_TRUE(bench.serialOpens.empty());
}

// A printer on the configured port 4 at the configured 19200 is found on the first serial open.
// Since the values are already configured, no key is saved; the single USB open is the DKR/ECF
// attempt.
TEST_F(ConnectionTest, DetectionUsesTheConfiguredPortFirstAndSavesNothingForIt) {
    configuredPort = 4;
    configuredSpeed = 19200;
    auto printer = bench.Add(4);
    printer->speed = 19200;
    std::string speed, port;
    EXPECT_EQ(connection.DetectPort(&speed, &port), 0);
    EXPECT_EQ(speed, "19200");
    EXPECT_EQ(port, "4");
    EXPECT_TRUE(savedKeys.empty());
    EXPECT_EQ(bench.serialOpens, (std::vector<int>{4}));
    EXPECT_EQ(bench.usbOpens, 1);
}

// The printer only answers at 115200 on port 2, so detection has to pass the configured port 7 at
// 9600 and the whole 38400 row before it reaches the 115200 row.
TEST_F(ConnectionTest, DetectionSearchesEverySpeedOverEveryPortAndSavesWhatItFinds) {
    configuredPort = 7;
    configuredSpeed = 9600;
    auto printer = bench.Add(2);
    printer->speed = 115200;  // silent at any other speed
    std::string speed, port;
    EXPECT_EQ(connection.DetectPort(&speed, &port), 0);
    EXPECT_EQ(speed, "115200");
    EXPECT_EQ(port, "2");
    EXPECT_EQ(configuredPort, 2);
    EXPECT_EQ(configuredSpeed, 115200);
    EXPECT_EQ(savedKeys, (std::vector<int>{kConfigKeySpeed, kConfigKeyPort}));
    // Configured port, then 38400 on 1..8 (and USB), then 115200 on 1 and 2.
    EXPECT_EQ(bench.serialOpens, (std::vector<int>{7, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2}));
    EXPECT_EQ(bench.usbOpens, 2) << "the DKR/ECF attempt and port 0 of the 38400 row";
}

// With no printer anywhere, every attempt fails. That gives 41 serial opens (the configured port
// once plus five speed rows of ports 1 to 8) and 6 USB opens (the DKR/ECF attempt plus one per
// row), and the call returns 1.
TEST_F(ConnectionTest, DetectionThatFindsNothingReturnsOne) {
    std::string speed, port;
    EXPECT_EQ(connection.DetectPort(&speed, &port), 1);
    EXPECT_TRUE(savedKeys.empty());
    EXPECT_EQ(bench.serialOpens.size(), 1u + 5u * 8u);
    EXPECT_EQ(bench.usbOpens, 1 + 5);
}

// The failed probe leaves port 3 open. Quick detection must still open the other ports and find
// port 4 at 115200.
TEST_F(ConnectionTest, QuickDetectionClosesAPortThatAFailedProbeLeftOpen) {
    auto silent = bench.Add(3);
    silent->script = [](const ReceivedCommand&) { return Answer::Silent(); };
    ASSERT_EQ(connection.OpenPortAndProbe(9600, 3, 8, 'n', 1), 1);
    ASSERT_EQ(linktest::Link().GetState(), 1);
    auto printer = bench.Add(4);
    printer->speed = 115200;
    std::string speed, port;
    EXPECT_EQ(connection.DetectSerialPortQuick(&speed, &port), 0);
    EXPECT_EQ(port, "4");
}

// Each port from 1 to 6 is opened twice before moving on. The printer on port 5 answers only at
// 38400 and is found on the second open. The USB DKR/ECF printer is never reached, and neither the
// configuration nor the saved keys change.
TEST_F(ConnectionTest, QuickDetectionTriesPortsOneToSixWithoutUsbOrConfiguration) {
    bench.Add(0, true);
    auto printer = bench.Add(5);
    printer->speed = 38400;
    std::string speed, port;
    EXPECT_EQ(connection.DetectSerialPortQuick(&speed, &port), 0);
    EXPECT_EQ(speed, "38400");
    EXPECT_EQ(port, "5");
    EXPECT_EQ(bench.usbOpens, 0);
    EXPECT_TRUE(savedKeys.empty());
    EXPECT_EQ(configuredPort, 1);
    EXPECT_EQ(bench.serialOpens, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5}));
}

// With portAuto at 0 the call returns 1 without opening USB or any serial port.
TEST_F(ConnectionTest, AutoDetectOpensNothingWhilePortAutoIsOff) {
    bench.Add(1);
    EXPECT_EQ(connection.OpenPortAutoDetect(), 1);
    EXPECT_EQ(bench.usbOpens, 0);
    EXPECT_TRUE(bench.serialOpens.empty());
}

// With portAuto on, the printer on configured port 1 is found. The sixth 0402 field is cached
// right-aligned in eight characters, and the build "280" becomes firmware number 280.
TEST_F(ConnectionTest, AutoDetectDetectsAndCachesTheBasicSoftwareVersion) {
    portAuto = 1;
    auto printer = bench.Add(1);
    printer->script = [](const ReceivedCommand& c) { return IdentityAnswer(c, "280"); };
    EXPECT_EQ(connection.OpenPortAutoDetect(), 0);
    EXPECT_EQ(connection.state.sbVersion, "   01.02");
    EXPECT_EQ(connection.state.firmwareNumber, 280);
}

// ---- per-call connection --------------------------------------------------------------------

class PerCallTest : public ConnectionTest {
protected:
    PerCallTest() {
        ConnectionHooks hooks;
        // Counts status queries and answers with 20 '0' characters and whatever `statusResult`
        // holds.
        hooks.getPrinterStatus = [this](std::string& text) {
            ++statusQueries;
            text = "00000000000000000000";
            return statusResult;
        };
        connection.SetHooks(hooks);
    }
    int statusQueries = 0;
    int statusResult = 0;
};

// Setup probes port 2, reads the status once, turns the mode on and closes the port. From then on
// each call reopens the port and closes it again.
TEST_F(PerCallTest, SuccessfulSetupLeavesThePortClosedUntilTheNextCall) {
    bench.Add(2);
    EXPECT_EQ(connection.SetPerCallConnection(9600, 2), 0);
    EXPECT_EQ(connection.state.connectPerCallMode, 1);
    EXPECT_EQ(statusQueries, 1);
    EXPECT_EQ(linktest::Link().GetState(), 0);

    EXPECT_EQ(connection.ReopenPortForCall(), 0);
    EXPECT_EQ(linktest::Link().GetState(), 1);
    EXPECT_EQ(connection.ClosePortForCall(), 0);
    EXPECT_EQ(linktest::Link().GetState(), 0);
}

// Port 6 has no printer, so setup fails with 1 and the mode stays 0. Reopen and close then return
// 0 without doing anything.
TEST_F(PerCallTest, FailedSetupLeavesTheModeOff) {
    EXPECT_EQ(connection.SetPerCallConnection(9600, 6), 1);
    EXPECT_EQ(connection.state.connectPerCallMode, 0);
    EXPECT_EQ(connection.ReopenPortForCall(), 0) << "mode off: nothing to open";
    EXPECT_EQ(connection.ClosePortForCall(), 0);
}

// The probe succeeds, but a status hook returning 1 still fails setup and keeps the mode off.
TEST_F(PerCallTest, FailedStatusQueryAfterTheProbeLeavesTheModeOff) {
    bench.Add(2);
    statusResult = 1;
    EXPECT_EQ(connection.SetPerCallConnection(9600, 2), 1);
    EXPECT_EQ(connection.state.connectPerCallMode, 0);
}

// A second reopen with the port still open from the first must return 0 and keep the port open.
TEST_F(PerCallTest, ACallThatSkippedItsReleaseDoesNotLockTheModeUp) {
    bench.Add(2);
    ASSERT_EQ(connection.SetPerCallConnection(9600, 2), 0);
    ASSERT_EQ(connection.ReopenPortForCall(), 0);
    // The call failed before its release: the port is still open at the next call.
    EXPECT_EQ(connection.ReopenPortForCall(), 0);
    EXPECT_EQ(linktest::Link().GetState(), 1);
}

// Speed 0 with port 0xFFFF makes setup detect the port. It finds the USB DKR/ECF printer, stores
// port 0 and closes; the next reopen selects USB again with variant 1.
TEST_F(PerCallTest, DetectionMarkerStoresTheFoundPortForTheLaterCalls) {
    bench.Add(0, true);
    EXPECT_EQ(connection.SetPerCallConnection(0, 0xFFFF), 0);
    EXPECT_EQ(connection.state.connectPerCallMode, 1);
    EXPECT_EQ(connection.state.perCallPort, 0);
    EXPECT_EQ(linktest::Link().GetState(), 0);
    EXPECT_EQ(connection.ReopenPortForCall(), 0);
    EXPECT_EQ(linktest::Link().IsUsbSelected(), 1);
    EXPECT_EQ(connection.GetProtocolVariant(), 1);
}

// The sequence sends 0001, 0402, 090B and 0522 in that order, caches "   01.02", ends with the
// port closed and leaves library result 0.
TEST_F(PerCallTest, PerCallEntrySequenceLeavesNoFailureInTheLastErrorRecord) {
    auto printer = bench.Add(2);
    printer->script = [](const ReceivedCommand& c) { return IdentityAnswer(c, "305"); };
    EXPECT_EQ(connection.OpenPerCallSequence(9600, 2), 0);
    EXPECT_EQ(lastError.libraryResult, 0);
    EXPECT_EQ(connection.state.sbVersion, "   01.02");
    EXPECT_EQ(AllCodes(printer), (std::vector<std::string>{"0001", "0402", "090B", "0522"}));
    EXPECT_EQ(linktest::Link().GetState(), 0);
}

// Same four commands as the per-call sequence, plus one status query; the build "280" gives
// firmware 280 and the port stays open.
TEST_F(PerCallTest, OpenPortSequenceProbesThenReadsStatusVersionAndFirmware) {
    auto printer = bench.Add(2);
    printer->script = [](const ReceivedCommand& c) { return IdentityAnswer(c, "280"); };
    EXPECT_EQ(connection.OpenPortSequence(9600, 2), 0);
    EXPECT_EQ(statusQueries, 1);
    EXPECT_EQ(AllCodes(printer), (std::vector<std::string>{"0001", "0402", "090B", "0522"}));
    EXPECT_EQ(connection.state.firmwareNumber, 280);
    EXPECT_EQ(linktest::Link().GetState(), 1);
}

// With portAuto on, detection starts at the configured port 3, so the port 5 passed in is ignored.
// The status hook is not called in this path.
TEST_F(PerCallTest, OpenPortSequenceDetectsWhenPortAutoIsOn) {
    portAuto = 1;
    configuredPort = 3;
    bench.Add(3);
    EXPECT_EQ(connection.OpenPortSequence(9600, 5), 0);
    EXPECT_EQ(bench.serialOpens, (std::vector<int>{3})) << "the given port 5 is never tried";
    EXPECT_EQ(statusQueries, 0);
}

// ---- firmware and identity ------------------------------------------------------------------

class IdentityTest : public ConnectionTest {
protected:
    // Port 1 answers 0522 with `keyReturnCode` and everything else as build 305. The probe's
    // traffic is cleared so each test sees only its own requests.
    void SetUp() override {
        printer = bench.Add(1);
        printer->script = [this](const ReceivedCommand& c) {
            if (c.code == "0522") return Answer::Native(keyReturnCode);
            return IdentityAnswer(c, "305");
        };
        ASSERT_EQ(connection.OpenPortAndProbe(9600, 1, 8, 'n', 1), 0);
        printer->received.clear();
    }
    std::shared_ptr<FakePrinter> printer;
    uint16_t keyReturnCode = 0;
};

// The first read sends 090B, then 0522. Closing resets the number to -1. After reopening, the
// number is rebuilt from the cached build text without any request.
TEST_F(IdentityTest, FirmwareBuildIsAskedOncePerProcessAndTheNumberAgainAfterAClose) {
    EXPECT_EQ(connection.ReadFirmwareNumber(), 0);
    EXPECT_EQ(connection.state.firmwareNumber, 305);
    EXPECT_EQ(AllCodes(printer), (std::vector<std::string>{"090B", "0522"}));

    ASSERT_EQ(connection.ClosePort(), 0);
    EXPECT_EQ(connection.state.firmwareNumber, -1);
    ASSERT_EQ(connection.OpenPortAndProbe(9600, 1, 8, 'n', 1), 0);
    printer->received.clear();
    EXPECT_EQ(connection.ReadFirmwareNumber(), 0);
    EXPECT_EQ(connection.state.firmwareNumber, 305);
    EXPECT_TRUE(printer->received.empty()) << "the build text stays cached";
}

// 0522 is refused with 0x0202, yet the build "305" still comes back with result 0; the flag is 0,
// not the preset -1.
TEST_F(IdentityTest, RefusedKeyBlockStillGivesTheBuildWithFlagZero) {
    keyReturnCode = 0x0202;
    std::string build;
    int flag = -1;
    EXPECT_EQ(connection.GetFirmwareBuild(build, flag), 0);
    EXPECT_EQ(build, "305");
    EXPECT_EQ(flag, 0);
}

// When 090B is refused, the read returns 1, leaves the number at -1, sets the build to "#" and
// records the return code. Because a refusal is not cached, the next read asks again and gets 310.
TEST_F(IdentityTest, RefusedBuildQueryIsAskedAgainNextTime) {
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0x0202); };
    EXPECT_EQ(connection.ReadFirmwareNumber(), 1);
    EXPECT_EQ(connection.state.firmwareNumber, -1);
    EXPECT_EQ(connection.state.firmwareBuild, "#");
    EXPECT_EQ(lastError.returnCode, 0x0202);
    printer->script = [](const ReceivedCommand& c) { return IdentityAnswer(c, "310"); };
    EXPECT_EQ(connection.ReadFirmwareNumber(), 0);
    EXPECT_EQ(connection.state.firmwareNumber, 310);
}

// Sends 0402 with extension "0000" and keeps its sixth field, "01.02", right-aligned in eight
// characters.
TEST_F(IdentityTest, BasicSoftwareVersionIsField6OfThePrinterData) {
    connection.CacheBasicSoftwareVersion();
    EXPECT_EQ(connection.state.sbVersion, "   01.02");
    EXPECT_EQ(printer->received.at(0).code, "0402");
    EXPECT_EQ(printer->received.at(0).extension, "0000");
}

// 108 = 5 × 20 + 8. Each field is right-aligned in 20 characters: the 12-character "BE0123456789"
// gets 8 leading spaces, and the fourth field starts at offset 60.
TEST_F(IdentityTest, PrinterDataIsFiveFieldsOfTwentyAndTheVersion) {
    std::string data;
    EXPECT_EQ(connection.ReadPrinterData(data), 0);
    ASSERT_EQ(data.size(), 108u);
    EXPECT_EQ(data.substr(0, 20), "        BE0123456789");
    EXPECT_EQ(data.substr(60, 20), "        QX-K28 LMIII");
}

// `armed` is the expected postCommandDumpReset after the call, and `statusQueries` the expected
// number of status hook calls.
struct ArmCase {
    const char* name;
    std::string build;
    int daylightSaving;
    char fiscalDigit;  // character 15 of StatusText
    uint8_t armed;
    int statusQueries;
};

// Lets gtest print a failing case by its name instead of raw bytes.
void PrintTo(const ArmCase& c, std::ostream* os) { *os << c.name; }

class ArmTest : public IdentityTest, public ::testing::WithParamInterface<ArmCase> {};

// The flag is preset to 1, so cases expecting 0 prove that the call clears it. Builds 299 and 311
// stop before any status query, and so does daylight saving off; 300 and 310 are accepted. A
// fiscal digit of '8' refuses after one query, while an armed case makes two.
TEST_P(ArmTest, ArmsOnlyForFirmware300To310WithDaylightSavingAndAQuietFiscalDigit) {
    const ArmCase& c = GetParam();
    printer->script = [&](const ReceivedCommand& r) { return IdentityAnswer(r, c.build); };
    int statusQueries = 0;
    ConnectionHooks hooks;
    hooks.getPrinterStatus = [&](std::string& text) {
        ++statusQueries;
        text = "00000000000000000000";
        // Index 14 is the fifteenth character, the one the case varies.
        text[14] = c.fiscalDigit;
        return 0;
    };
    hooks.getDaylightSavingMode = [&](int& mode) {
        mode = c.daylightSaving;
        return 0;
    };
    connection.SetHooks(hooks);
    connection.state.postCommandDumpReset = 1;
    EXPECT_EQ(connection.ArmPostCommandDumpReset(), 0);
    EXPECT_EQ(connection.state.postCommandDumpReset, c.armed);
    EXPECT_EQ(statusQueries, c.statusQueries);
}

INSTANTIATE_TEST_SUITE_P(Table, ArmTest,
                         ::testing::Values(ArmCase{"Firmware299", "299", 1, '0', 0, 0},
                                           ArmCase{"Firmware300", "300", 1, '0', 1, 2},
                                           ArmCase{"Firmware310", "310", 1, '0', 1, 2},
                                           ArmCase{"Firmware311", "311", 1, '0', 0, 0},
                                           ArmCase{"DaylightSavingOff", "305", 0, '0', 0, 0},
                                           ArmCase{"FiscalDigitSet", "305", 1, '8', 0, 1}),
                         [](const ::testing::TestParamInfo<ArmCase>& info) {
                             // Test names come from the case's own name field.
                             return std::string(info.param.name);
                         });

// With the flag armed, the single 0402 of ReadPrinterData is followed by two 090E requests.
TEST_F(IdentityTest, ArmedFlagMakesNativeCommandsCarryThePair) {
    uint8_t& flag = connection.state.postCommandDumpReset;
    flag = 1;
    std::string data;
    connection.ReadPrinterData(data);
    EXPECT_EQ(AllCodes(printer), (std::vector<std::string>{"0402", "090E", "090E"}));
}

// ---- DKR/ECF identity -----------------------------------------------------------------------

TEST_F(ConnectionTest, DkrEcfFirmwareBuildIsField17OfTheStatisticsQueryEveryTime) {
    auto printer = bench.Add(0, true);
    // The "99" query answers 16 filler items, then "297" as item 17. Any other query, the probe
    // included, gets "1|".
    printer->script = [](const ReceivedCommand& c) {
        std::string data;
        for (int i = 1; i <= 16; ++i) data += "f" + std::to_string(i) + "|";
        data += "297|x|";
        return Answer::Dkr({}, c.params.at(0) == "99" ? data : std::string("1|"));
    };
    // Two reads plus the probe make three requests, so the DKR/ECF build is asked every time and
    // not cached. The build query goes out with params "99" and "12".
    ASSERT_EQ(connection.OpenPortAndProbe(0, 0, 8, 'n', 1), 0);
    EXPECT_EQ(connection.ReadFirmwareNumber(), 0);
    EXPECT_EQ(connection.ReadFirmwareNumber(), 0);
    EXPECT_EQ(connection.state.firmwareNumber, 297);
    ASSERT_EQ(printer->received.size(), 3u);
    EXPECT_EQ(printer->received[1].params, (std::vector<std::string>{"99", "12"}));
}

// The reply "AB||" becomes "AB". A group 8 DKR/ECF command then sets context ReadingX: a 99 query
// with "02" keeps that context, while one with "01" resets it to 0.
TEST_F(ConnectionTest, DkrEcfDataQueryDropsOneTrailingBarAndStatusQueryKeepsTheContext) {
    auto printer = bench.Add(0, true);
    printer->script = [](const ReceivedCommand&) { return Answer::Dkr({}, "AB||"); };
    ASSERT_EQ(connection.OpenPortAndProbe(0, 0, 8, 'n', 1), 0);
    std::string out;
    EXPECT_EQ(connection.DkrEcfGetData(15, "04", out), 0);
    EXPECT_EQ(out, "AB") << "items AB and empty joined as \"AB|\", less its trailing bar";

    command.SetGroup(8);
    DkrEcfParams params;
    params.text = {"1", "1"};
    DkrEcfReply reply;
    command.SetIndex(1);
    command.SetParams(&params);
    command.SetReply(&reply);
    command.ExecuteDkrEcf(kDkrEcfContextReadingX);
    EXPECT_EQ(connection.DkrEcfGetData(99, "02", out), 0);
    EXPECT_EQ(command.LastDkrEcfContext(), kDkrEcfContextReadingX);
    EXPECT_EQ(connection.DkrEcfGetData(99, "01", out), 0);
    EXPECT_EQ(command.LastDkrEcfContext(), 0);
}

// When the printer refuses with this status, the query returns 1, leaves `out` untouched and
// records printer status 0x0001.
TEST_F(ConnectionTest, DkrEcfRefusalIsAFailedQuery) {
    auto printer = bench.Add(0, true);
    ASSERT_EQ(connection.OpenPortAndProbe(0, 0, 8, 'n', 1), 0);
    printer->script = [](const ReceivedCommand&) { return Answer::Dkr({1, 0, 0, 0, 0x80}); };
    std::string out = "unchanged";
    EXPECT_EQ(connection.DkrEcfGetData(99, "01", out), 1);
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(lastError.printerStatus, 0x0001);
}

}  // namespace
}  // namespace printerlink
