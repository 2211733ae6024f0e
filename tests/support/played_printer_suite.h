#pragma once
// A parameterised suite whose cases share one played printer per profile: the emulator plays its
// business days once, in the first case that needs them, and every case checks afterwards that it
// refused nothing a printer would take. Printer is a struct with an `emulator` member
// (e2e::EmulatorProcess); the suite says which profile a parameter plays and how to play it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace testsupport {

template <class Printer, class Param>
class PlayedPrinterSuite : public ::testing::TestWithParam<Param> {
protected:
    static void TearDownTestSuite() { Printers().clear(); }

    virtual std::string Profile() const = 0;
    // Starts the emulator and plays the days; a fatal failure leaves the printer unused.
    virtual void Play(Printer& printer) = 0;

    void SetUp() override {
        auto& printer = Printers()[Profile()];
        if (!printer) {
            auto fresh = std::make_unique<Printer>();
            Play(*fresh);
            if (this->HasFatalFailure()) return;
            printer = std::move(fresh);
        }
        printer_ = printer.get();
    }

    void TearDown() override {
        if (printer_ == nullptr) return;
        const std::string refused = printer_->emulator.AllRefusalsText();
        EXPECT_TRUE(refused.empty()) << "the emulator refused:" << refused;
    }

    static std::map<std::string, std::unique_ptr<Printer>>& Printers() {
        static std::map<std::string, std::unique_ptr<Printer>> printers;
        return printers;
    }

    Printer* printer_ = nullptr;
};

}  // namespace testsupport
