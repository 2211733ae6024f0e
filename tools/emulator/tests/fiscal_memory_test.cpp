// The printer's fiscal memory through the command table: the records of fiscalisation, of each
// day opening and reduction Z, handed out by 0911 in the record and block forms, the reading text
// of 0910 in parts, and the memory kept beside the state file.

#include "fiscal_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bytes.h"
#include "commands.h"
#include "native_command_test.h"
#include "profiles.h"

namespace emulator {
namespace {

class FiscalMemoryPrinter : public NativeCommandTest {
protected:
    NativeResult Run(const Command& c, int64_t epoch = kHostEpoch) { return RunAt(c, epoch); }
    void Ok(const Command& c) { ASSERT_EQ(Run(c).returnCode, kRcOk) << CodeText(c.code); }
    void SellCoupon(const std::string& price = "1000") {
        Ok({0x0A01, 0x0000, {"", ""}});
        Ok({0x0A02, 0x0000, {"1", "ITEM", "1000", "UN", price, "Ta"}});
        Ok({0x0A05, 0x0000, {"1", price, "", ""}});
        Ok({0x0A06, 0x0001, {}});
    }
    void ReductionZ() { Ok({0x0801, 0x0000, {}}); }

    // Record n in the record form: type, day, seconds, length, data.
    std::vector<std::string> Record(uint32_t n, uint16_t extension = 0x0000) {
        NativeResult r = Run({0x0911, extension, {std::to_string(n)}});
        EXPECT_EQ(r.returnCode, kRcOk);
        EXPECT_EQ(r.data.size(), 5u);
        if (r.data.size() != 5) return std::vector<std::string>(5);
        EXPECT_EQ(r.data[3], std::to_string(r.data[4].size()));
        return r.data;
    }
    std::vector<uint32_t> Types() {
        std::vector<uint32_t> types;
        for (uint32_t n = 1; n < 200; ++n) {
            auto r = Record(n);
            const uint32_t type = static_cast<uint32_t>(ParseDecimal(r[0], 999).value_or(999));
            if (type == 0) break;
            types.push_back(type);
        }
        return types;
    }
    // The reading text of 0910 with its parts, asked as the library asks.
    std::vector<std::string> ReadingParts(uint16_t first, uint16_t next,
                                          std::vector<std::string> params) {
        std::vector<std::string> parts;
        NativeResult r = Run({0x0910, first, params});
        while (true) {
            EXPECT_EQ(r.returnCode, kRcOk);
            if (r.returnCode != kRcOk || r.data.empty()) break;
            std::string text;
            for (size_t i = 0; i + 1 < r.data.size(); ++i) text += r.data[i] + "\n";
            parts.push_back(text);
            if (r.data.back() != "S") break;
            if (parts.size() > 100) break;
            r = Run({0x0910, next, params});
        }
        return parts;
    }
};

std::string Joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const auto& p : parts) all += p;
    return all;
}

TEST_F(FiscalMemoryPrinter, ANewPrinterHoldsItsFiscalisationRecords) {
    const std::vector<uint32_t> fiscalisation = {kMfIdentification,   kMfUser,     kMfBasicSoftware,
                                                 kMfGrandTotalCoding, kMfCurrency, kMfDetailDevice,
                                                 kMfTaxRate,          kMfTaxRate,  kMfTaxRate,
                                                 kMfTaxRate,          kMfTaxRate,  kMfTaxRate};
    EXPECT_EQ(Types(), fiscalisation);

    const auto identification = Record(1);
    ASSERT_EQ(identification[4].size(), 68u);
    EXPECT_EQ(identification[4].substr(0, 20), "TV081500000000001234");
    EXPECT_EQ(identification[4].substr(60, 6), "ECF-IF");
    // Fiscalised at the basic software's date: 01/01/2026 12:00:00.
    EXPECT_EQ(identification[1], std::to_string(DayOf("01012026")));
    EXPECT_EQ(identification[2], std::to_string(12 * 3600));
    const auto user = Record(2);
    EXPECT_EQ(user[4].size(), 72u);
    const auto version = Record(3);
    EXPECT_EQ(version[4], "01.00.00");
    // The first tax rate: position 1, ICMS, 18.00 %.
    const auto rate = Record(7);
    EXPECT_EQ(ToHex(rate[4]), "01540807");
    // Past the last record: type 0 and no data.
    auto end = Record(13);
    EXPECT_EQ(end[0], "0");
    EXPECT_EQ(end[4], "");
}

TEST_F(FiscalMemoryPrinter, RecordZeroIsTheStreamHeaderOfGenerationsThreeAndFour) {
    struct Case {
        const char* profile;
        std::string header;  // board tag, or "" for no header
    };
    for (const Case& c : {Case{"k28-lmiii", "ZEKTA"}, Case{"k600g", "PRD-C"}, Case{"k28-lmii", ""},
                          Case{"k28-lm", ""}}) {
        SCOPED_TRACE(c.profile);
        state = PrinterState();
        ASSERT_TRUE(ApplyProfile(c.profile, state, nullptr));
        const auto r = Record(0);
        if (c.header.empty()) {
            EXPECT_EQ(r[4], "");
            continue;
        }
        ASSERT_EQ(r[4].size(), 108u);
        EXPECT_EQ(r[4].substr(0, 5), c.header);
        EXPECT_EQ(r[4].substr(5, 14), "15012026100000");  // made now
        EXPECT_EQ(Trim(r[4].substr(19, 20)), state.Get("serial"));
        EXPECT_EQ(r[4].substr(66, 3), state.Get("firmware_build"));
        // No reduction yet: an empty range.
        EXPECT_EQ(r[4].substr(69, 38), "00000000000000000000000000000000000000");
        EXPECT_EQ(r[4][107], '1');
    }
}

// Generation-2 printers hand out two stray bytes at the end of their first two records; the
// memory itself keeps them right.
TEST_F(FiscalMemoryPrinter, GenerationTwoHandsOutStrayBytes) {
    for (const char* profile : {"k28-lmii", "k28-lmiii", "k28-lm"}) {
        SCOPED_TRACE(profile);
        state = PrinterState();
        ASSERT_TRUE(ApplyProfile(profile, state, nullptr));
        const bool stray = std::string(profile) == "k28-lmii";
        FiscalMemory memory(state);
        // The stray bytes come after the record's fields, so no field is lost to them.
        for (uint32_t n = 1; n <= 3; ++n) {
            const std::string sent = Record(n)[4];
            const std::string kept = memory.records()[n - 1].data;
            const bool extra = stray && n <= 2;
            EXPECT_EQ(sent.substr(0, kept.size()), kept) << n;
            EXPECT_EQ(sent.size(), kept.size() + (extra ? 2 : 0)) << n;
            if (extra) {
                EXPECT_EQ(sent.substr(kept.size()), "\xA5\xA6") << n;
            }
        }
    }
}

TEST_F(FiscalMemoryPrinter, EveryDayOpeningAndReductionZAppendRecords) {
    SellCoupon("1000");
    SellCoupon("250");
    ReductionZ();
    std::vector<uint32_t> types = Types();
    ASSERT_GE(types.size(), 12u);
    const std::vector<uint32_t> day(types.begin() + 12, types.end());
    // The day opened by the first coupon, then the reduction: its record, one partial totaliser
    // per tax rate (six), the cash payment, the tax-rate list.
    const std::vector<uint32_t> expected = {
        kMfDayOpening,       kMfReductionZ,       kMfPartialTotaliser, kMfPartialTotaliser,
        kMfPartialTotaliser, kMfPartialTotaliser, kMfPartialTotaliser, kMfPartialTotaliser,
        kMfPaymentTotal,     kMfTaxRateList};
    EXPECT_EQ(day, expected);

    const auto opening = Record(13);
    EXPECT_EQ(ToHex(opening[4]), "010001000000");  // CRZ 1, COO 1

    const auto z = Record(14);
    ASSERT_EQ(z[4].size(), 51u);
    ByteReader in(z[4]);
    EXPECT_EQ(in.U16(), 1u);  // CRZ
    EXPECT_EQ(in.U32(), 3u);  // COO of the reduction: two coupons before it
    in.U16();                 // CRO
    EXPECT_EQ(in.U16(), 1u);  // user
    EXPECT_EQ(in.U16(), DayOf("15012026"));
    EXPECT_EQ(in.I64(), 1250);  // gross sale
    EXPECT_EQ(in.I64(), 1250);  // grand total
    EXPECT_EQ(in.Text(1), "N");
    in.U32();
    EXPECT_EQ(in.U32(), 2u);  // CCF

    const auto taxA = Record(15);
    EXPECT_EQ(taxA[4].substr(2, 7), "01T1800");
    EXPECT_EQ(ByteReader(taxA[4], 9).I64(), 1250);
    const auto cash = Record(21);
    EXPECT_EQ(cash[4].substr(2, 8), "Dinheiro");
    EXPECT_EQ(ByteReader(cash[4], 17).I64(), 1250);

    // The next day, on the next date: a new opening with CRZ 2.
    state.SetInt("clock_offset_s", 24 * 3600);
    SellCoupon();
    EXPECT_EQ(Types().back(), kMfDayOpening);
}

// Events that print nothing still reach the fiscal memory: a rate programmed, the clock set,
// daylight saving switched (also by a reduction Z that asks for it).
TEST_F(FiscalMemoryPrinter, RatesClockAndDaylightSavingAreRecorded) {
    const size_t fiscalisation = Types().size();
    Ok({0x0540, 0x0001, {"350"}});                 // ISS 3.50 %, position 07
    Ok({0x0501, 0x0000, {"20012026", "083000"}});  // the clock to 20/01/2026 08:30:00
    Ok({0x0510, 0x0000, {}});                      // daylight saving on
    SellCoupon();
    Ok({0x0801, 0x0004, {}});  // a reduction that ends daylight saving
    const auto types = Types();
    ASSERT_GT(types.size(), fiscalisation + 3);
    EXPECT_EQ(
        std::vector<uint32_t>(types.begin() + fiscalisation, types.begin() + fiscalisation + 3),
        (std::vector<uint32_t>{kMfTaxRate, kMfClockChange, kMfDaylightSaving}));
    EXPECT_EQ(ToHex(Record(fiscalisation + 1)[4]), "07535E01");
    const auto clock = Record(fiscalisation + 2);
    ByteReader previous(clock[4]);
    EXPECT_EQ(previous.U16(), DayOf("15012026"));
    EXPECT_EQ(previous.U32(), 10u * 3600);
    EXPECT_EQ(clock[1], std::to_string(DayOf("20012026")));
    EXPECT_EQ(Record(fiscalisation + 3)[4], std::string("S\0", 2));
    // The reduction's switch back comes right before its own records.
    const auto z = std::find(types.begin(), types.end(), kMfReductionZ);
    ASSERT_NE(z, types.end());
    EXPECT_EQ(*(z - 1), kMfDaylightSaving);
    EXPECT_EQ(Record(static_cast<uint32_t>(z - types.begin()))[4], std::string("N\0", 2));
}

TEST_F(FiscalMemoryPrinter, BlockFormStartsRecordsAndClosingData) {
    SellCoupon();
    ReductionZ();
    NativeResult start = Run({0x0911, 0x0001, {"0"}});
    EXPECT_EQ(start.returnCode, kRcOk);
    EXPECT_TRUE(start.data.empty());
    EXPECT_EQ(Record(1)[0], std::to_string(kMfIdentification));
    const size_t records = Types().size();
    NativeResult closing = Run({0x0911, 0x0002, {std::to_string(records + 1)}});
    ASSERT_EQ(closing.returnCode, kRcOk);
    ASSERT_EQ(closing.data.size(), 2u);
    EXPECT_EQ(closing.data[0], std::to_string(closing.data[1].size()));
    EXPECT_EQ(closing.data[1],
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><mf serial=\"TV081500000000001234\" "
              "records=\"" +
                  std::to_string(records) + "\" crz=\"0001\"/>");
}

TEST_F(FiscalMemoryPrinter, RecordRequestsOfTheWrongShapeAreRefused) {
    struct Case {
        Command command;
        uint16_t code;
    };
    const Case cases[] = {
        {{0x0911, 0x0003, {"1"}}, kRcInvalidExtension},
        {{0x0911, 0x0000, {"x1"}}, 0x0208},
        {{0x0911, 0x0000, {}}, kRcMissingFields},
        {{0x0911, 0x0000, {"1", "2"}}, kRcTooManyFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CodeText(c.command.extension) + " " +
                     ::testing::PrintToString(c.command.params));
        EXPECT_EQ(Run(c.command).returnCode, c.code);
    }
}

TEST_F(FiscalMemoryPrinter, MemoryLivesBesideTheStateFile) {
    const std::string folder = ::testing::TempDir() + "fiscal_memory_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/printer.state";
    SellCoupon();
    ReductionZ();
    const size_t records = Types().size();
    ASSERT_TRUE(state.Save(path));
    ASSERT_TRUE(std::filesystem::exists(path + ".mf"));

    state = PrinterState();
    ASSERT_TRUE(state.Load(path));
    EXPECT_EQ(Types().size(), records);

    // A new printer (no state file) never takes the memory of a removed one.
    std::filesystem::remove(path);
    state = PrinterState();
    ASSERT_TRUE(state.Load(path));
    EXPECT_EQ(Types().size(), 12u);
    std::filesystem::remove_all(folder);
}

TEST(FiscalMemoryRecords, AStreamIsReadUpToItsFirstDamagedRecord) {
    std::string stream = EncodeMfRecord({0x17, 1, 2, "abc"}) + EncodeMfRecord({0x18, 3, 4, "x"});
    EXPECT_EQ(ParseMfRecords(stream).size(), 2u);
    EXPECT_EQ(ParseMfRecords(stream.substr(0, stream.size() - 1)).size(), 1u);
    std::string tooLong = stream;
    tooLong[12] = '\x01';
    tooLong[13] = '\x02';  // length 513
    EXPECT_TRUE(ParseMfRecords(tooLong).empty());
}

// ---- 0910 --------------------------------------------------------------------------------------

TEST_F(FiscalMemoryPrinter, ReadingTextCarriesWhatItsReadersTakeOut) {
    SellCoupon("123456");
    ReductionZ();
    // As the report-text readers ask: CRZ 1 to 1, first part 0008, then 000C.
    const auto parts = ReadingParts(0x0008, 0x000C, {"1", "1", "", ""});
    ASSERT_GE(parts.size(), 5u);
    const std::string all = Joined(parts);
    EXPECT_EQ(parts[0].substr(0, 57),
              std::string(17, ' ') + "LEITURA MEM\xE0RIA FISCAL" + std::string(17, ' ') + "\n");
    EXPECT_NE(all.find("CRZ INICIAL: 0001  CRZ FINAL: 0001\n"), std::string::npos);
    EXPECT_NE(all.find("FAB:TV081500000000001234\n"), std::string::npos);
    EXPECT_NE(all.find("MODELO: QX-K28 LMIII\n"), std::string::npos);

    // The basic software from the end of its part.
    const std::string* software = nullptr;
    for (const auto& p : parts)
        if (p.find("SOFTWARE B\xB5SICO") != std::string::npos) software = &p;
    ASSERT_NE(software, nullptr);
    const size_t n = software->size();
    EXPECT_EQ(software->substr(n - 29, 8), "01.00.00");
    EXPECT_EQ(software->substr(n - 20, 10), "01/01/2026");
    EXPECT_EQ(software->substr(n - 9, 8), "12:00:00");

    // The user rows: at 57 in the part with the title, each 56 characters.
    const std::string* users = nullptr;
    for (const auto& p : parts)
        if (p.find("USU\xB5RIOS") != std::string::npos) users = &p;
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->substr(57 + 16, 3), "001");
    EXPECT_EQ(users->substr(57 + 37, 10), "01/01/2026");
    EXPECT_EQ(users->substr(57 + 48, 8), "12:00:00");

    EXPECT_NE(all.find("REDU\x80\xE4"
                       "ES DI\xB5RIAS"),
              std::string::npos);
    EXPECT_NE(all.find("CRZ:0001 COO:000002 CRO:0001 USU\xB5RIO:01\n"), std::string::npos);
    EXPECT_NE(all.find("VENDA BRUTA:" + std::string(36, ' ') + "1.234,56\n"), std::string::npos);
    EXPECT_EQ(all.substr(all.size() - 24),
              "TOTAL DE REDU\x80\xE5"
              "ES: 0001\n");
    for (const auto& p : parts)
        for (const auto& line : Split(p, '\n')) EXPECT_LE(line.size(), 56u) << line;
}

TEST_F(FiscalMemoryPrinter, ReadingVariantsChooseRangeFormAndSimplification) {
    SellCoupon();
    ReductionZ();
    struct Case {
        const char* name;
        uint16_t first, next;
        std::vector<std::string> params;
        const char* rangeLine;
        bool users;
    };
    const Case cases[] = {
        {"by CRZ", 0x0008, 0x000C, {"1", "9", "", ""}, "CRZ INICIAL: 0001  CRZ FINAL: 0009", true},
        {"by date",
         0x0009,
         0x000D,
         {"", "", "01012026", "31122026"},
         "DATA INICIAL: 01/01/2026  DATA FINAL: 31/12/2026",
         true},
        {"simplified by CRZ",
         0x000A,
         0x000E,
         {"1", "1", "", ""},
         "CRZ INICIAL: 0001  CRZ FINAL: 0001",
         false},
        {"simplified by date",
         0x000B,
         0x000F,
         {"", "", "150126", "150126"},
         "DATA INICIAL: 15/01/2026  DATA FINAL: 15/01/2026",
         false},
        {"second set",
         0x0018,
         0x001C,
         {"1", "1", "", ""},
         "CRZ INICIAL: 0001  CRZ FINAL: 0001",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string all = Joined(ReadingParts(c.first, c.next, c.params));
        EXPECT_NE(all.find(std::string(c.rangeLine) + "\n"), std::string::npos);
        EXPECT_EQ(all.find("USU\xB5RIOS") != std::string::npos, c.users);
        EXPECT_NE(all.find("CRZ:0001"), std::string::npos);
    }
    // A range without reductions still gives the reading.
    const std::string none = Joined(ReadingParts(0x0008, 0x000C, {"5", "9", "", ""}));
    EXPECT_NE(none.find("SEM REDU\x80\xE5"
                        "ES NO PER\xD6ODO\n"),
              std::string::npos);
    EXPECT_NE(none.find("TOTAL DE REDU\x80\xE5"
                        "ES: 0000"),
              std::string::npos);
}

TEST_F(FiscalMemoryPrinter, ReadingRefusals) {
    struct Case {
        const char* name;
        Command command;
        uint16_t code;
    };
    const Case cases[] = {
        {"reversed range", {0x0910, 0x0008, {"5", "1", "", ""}}, 0x0914},
        {"not a date", {0x0910, 0x0009, {"", "", "32012026", "01022026"}}, 0x0914},
        {"not a number", {0x0910, 0x0008, {"A", "1", "", ""}}, 0x0914},
        {"next part with no reading", {0x0910, 0x000C, {"1", "1", "", ""}}, 0x0101},
        {"printed and next part", {0x0910, 0x0004, {"1", "1", "", ""}}, kRcInvalidExtension},
        {"three fields", {0x0910, 0x0008, {"1", "1", ""}}, kRcMissingFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.command).returnCode, c.code);
    }
}

TEST_F(FiscalMemoryPrinter, PrintedReadingIsADocument) {
    SellCoupon();
    ReductionZ();
    const int64_t coo = state.Counter(1);
    NativeResult printed = Run({0x0910, 0x0000, {"1", "1", "", ""}});
    ASSERT_EQ(printed.returnCode, kRcOk);
    EXPECT_EQ(printed.data, std::vector<std::string>{"N"});
    EXPECT_GT(printed.interimFrames, 0);
    EXPECT_EQ(state.Counter(1), coo + 1);
    // Not while a coupon is open (on the next date: the reduction closed this one).
    state.SetInt("clock_offset_s", 24 * 3600);
    Ok({0x0A01, 0x0000, {"", ""}});
    EXPECT_EQ(Run({0x0910, 0x0001, {"", "", "01012026", "31122026"}}).returnCode, 0x0101);
}

}  // namespace
}  // namespace emulator
