// The fiscal-memory reading mirror from an image on disk: each layout's image read by date and by
// reduction counter, the reduction-counter cap of the layout or of the detected printer's own
// memory, the refused parameters with their words, and that the mirror appears only whole and
// signed (a failed split or signature leaves the earlier mirror as it was).

#include "downloads/fiscal_memory_mirror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fs.h"
#include "session/interface_core.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"

namespace jobs {
namespace {

using testsupport::MfImageBuilder;

// Serial written into every image's identification record and stream header; it also names the
// work folder under data/, and the reduction-counter cap test compares it with the detected
// printer's serial.
constexpr const char* kSerial = "TV0123456789ABCDEF01";
// The reading's own texts, in the printer's code page.
const std::string kTotal =
    "TOTAL DE REDU\x80\xE5"
    "ES: ";
// Text the reading writes in place of the total when the range holds no reduction; the test with
// CRZ 7 to 9 over an image of CRZ 1 and 2 expects it.
const std::string kNone =
    "SEM REDU\x80\xE5"
    "ES NO PER\xD6"
    "ODO";

// Layout number paired with the model name put into the identification record; the mirror's
// "MODELO:" line must echo the model.
struct Layout {
    int layout;
    const char* model;
};
// Position in this array equals the layout number, so tests pick a layout as kLayouts[n].
constexpr Layout kLayouts[] = {
    {0, "QX-K99"}, {1, "QX-K21 LM"}, {2, "QX-K21 LMII"}, {3, "QX-K21 LMIII"}, {4, "QX-K600G"}};

// The image of the layout with the builder's records (generations 3 and 4 behind their header).
std::string ImageOf(int layout, const MfImageBuilder& b) {
    // Layouts 3 and 4 put a stream header carrying kSerial before the records; layouts 0 to 2 all
    // share the Gen12 form.
    if (layout == 3) return b.Gen3(kSerial);
    if (layout == 4) return b.Gen4(kSerial, 8);
    return b.Gen12();
}

// One reduction per CRZ given, a day apart from day 9500 (04/01/2026) on.
MfImageBuilder Reductions(const char* model, const std::vector<uint16_t>& crzs) {
    // Every value of a reduction is derived from its CRZ, so the text identifies it: CRZ 2 gives
    // COO 20 (printed "COO:000020") and gross 200, shown with two decimals as "2,00".
    MfImageBuilder b;
    b.Identification(kSerial, model).User(1, "11222333000181", 1, 0, 9500, 36000);
    uint32_t day = 9500;
    for (uint16_t crz : crzs) {
        // The day is post-incremented, so the first CRZ listed gets day 9500, the second 9501, and
        // so on, whatever the CRZ values are.
        b.Reduction({.crz = crz,
                     .coo = crz * 10u,
                     .gross = crz * 100,
                     .grandTotal = crz * 1000,
                     .day = day++})
            .Partial(crz, "F1", crz * 100);
    }
    return b;
}

// Fixture over a temporary folder and a fake clock; each call builds a fresh FiscalMemoryMirror
// over the same core_, so state such as lastError and config carries between calls in a test.
class MirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The work folder is derived from this path: data/<serial>/Temp/, which Leftovers
        // inspects.
        core_.config.Path = dir_.File("data/");
        // Signing is off unless a case turns it on.
        core_.config.EAD = 0;
    }

    // The helper takes the range kind before first and last, with the reading kind last and
    // defaulting to "0"; the library call takes the reading kind before the range kind.
    int Mirror(const std::string& image, const char* base, const char* rangeKind, const char* first,
               const char* last, const char* readingKind = "0") {
        return FiscalMemoryMirror(core_).GetFiscalMemoryReadingMirror(
            image.c_str(), base, readingKind, rangeKind, first, last);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        testsupport::WriteFileBytes(dir_.File(name), bytes);
        return dir_.File(name);
    }
    // The file's text, or nothing when it is not there.
    static std::optional<std::string> Text(const std::string& path) {
        if (!platform::PathExists(path)) return std::nullopt;
        return testsupport::ReadFileBytes(path);
    }
    // Base is a name prefix, not a folder: the mirror lands at "<tmp>/outDOC_ESP.txt".
    std::string Base() const { return dir_.File("out"); }
    std::string MirrorPath() const { return Base() + "DOC_ESP.txt"; }
    std::string WorkFolder() const { return dir_.File("data/") + kSerial + "/Temp/"; }
    // Files the run left in the work folder and beside the mirror, other than the mirror itself.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> out;
        for (const std::string& name : platform::FolderEntries(WorkFolder())) out.push_back(name);
        for (const std::string& name : platform::FolderEntries(dir_.Path()))
            if (name.starts_with("outDOC_ESP.txt.")) out.push_back(name);
        return out;
    }

    // dir_ and clock_ are declared before core_ so they are constructed first; core_'s environment
    // is built from them.
    testsupport::TempDir dir_;
    platform::FakeClock clock_;
    session::InterfaceCore core_{session::Environment{
        &clock_, dir_.File("host/pos.exe"), dir_.File("root"), dir_.File("reg.txt"), {}}};
};

TEST_F(MirrorTest, EachLayoutsImageIsReadByDateAndByReductionCounter) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.model);
        // Each layout overwrites the same mf.bin, so each pass reads only its own image.
        const std::string image =
            Write("mf.bin", ImageOf(l.layout, Reductions(l.model, {1, 2, 3})));

        // Days 9501 and 9502: the second and third reductions.
        ASSERT_EQ(Mirror(image, Base().c_str(), "0", "05012026", "06012026"), 0);
        std::string text = Text(MirrorPath()).value_or("");
        EXPECT_NE(text.find("DATA INICIAL: 05/01/2026  DATA FINAL: 06/01/2026\n"),
                  std::string::npos);
        EXPECT_NE(text.find("FAB:" + std::string(kSerial) + "\nMODELO: " + l.model + "\n"),
                  std::string::npos);
        // CRZ 1 is on day 9500, before the range, so it must be absent.
        EXPECT_EQ(text.find("CRZ:0001"), std::string::npos) << text;
        EXPECT_NE(text.find("CRZ:0002 COO:000020"), std::string::npos) << text;
        EXPECT_NE(text.find("CRZ:0003 COO:000030"), std::string::npos) << text;
        // Gross 300 of CRZ 3 prints as "3,00", right-aligned after 40 spaces.
        EXPECT_NE(text.find("VENDA BRUTA:" + std::string(40, ' ') + "3,00\n"), std::string::npos);
        // The total counts the reductions shown: two, padded to four digits.
        EXPECT_TRUE(text.ends_with(kTotal + "0002\n")) << text;

        // The second reduction alone, by its counter.
        ASSERT_EQ(Mirror(image, Base().c_str(), "1", "2", "2"), 0);
        text = Text(MirrorPath()).value_or("");
        EXPECT_NE(text.find("CRZ INICIAL: 0002  CRZ FINAL: 0002\n"), std::string::npos);
        EXPECT_NE(text.find("CRZ:0002 COO:000020"), std::string::npos) << text;
        EXPECT_EQ(text.find("CRZ:0003"), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with(kTotal + "0001\n")) << text;

        // The reading kind goes to the reading: bit 0x02 leaves the users out.
        const std::string userRow = std::string(9, ' ') + "001 CRO:0001";
        ASSERT_EQ(Mirror(image, Base().c_str(), "1", "1", "3", "0"), 0);
        EXPECT_NE(Text(MirrorPath()).value_or("").find(userRow), std::string::npos);
        ASSERT_EQ(Mirror(image, Base().c_str(), "1", "1", "3", "2"), 0);
        EXPECT_EQ(Text(MirrorPath()).value_or("").find(userRow), std::string::npos);

        // Checked per layout, so any run that leaves a temporary file fails under that layout's
        // trace.
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

// The image's CRZs straddle every cap (2999 to 3651), so both the cap and the counter after it
// exist; asking up to 9999 shows where the range is cut.
TEST_F(MirrorTest, TheReductionCounterRangeEndsAtTheLayoutsCapacityOrTheDetectedPrintersLimit) {
    struct Case {
        const char* name;
        Layout layout;
        int limit;             // the detected printer's limit (0: none detected)
        const char* detected;  // the serial it was read from
        const char* lastShown;
    } cases[] = {
        {"layout 0", kLayouts[0], 0, "", "3000"},
        {"layout 1", kLayouts[1], 0, "", "3000"},
        {"layout 2", kLayouts[2], 0, "", "3000"},
        {"layout 3", kLayouts[3], 0, "", "3500"},
        {"layout 4", kLayouts[4], 0, "", "3650"},
        {"own printer's limit", kLayouts[4], 3000, kSerial, "3000"},
        {"own printer's limit above the layout's", kLayouts[1], 3650, kSerial, "3650"},
        {"another printer's limit", kLayouts[4], 3000, "TV9999999999999999999", "3650"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields are set in each case, so no limit or serial carries over from the previous
        // case.
        core_.generationClassLimit = c.limit;
        core_.generationClassSerial = c.detected;
        const std::string image =
            Write("mf.bin",
                  ImageOf(c.layout.layout,
                          Reductions(c.layout.model, {2999, 3000, 3001, 3500, 3501, 3650, 3651})));
        ASSERT_EQ(Mirror(image, Base().c_str(), "1", "2999", "9999"), 0);
        const std::string text = Text(MirrorPath()).value_or("");
        // The header shows the cap, not the 9999 asked for.
        EXPECT_NE(text.find(std::string("CRZ FINAL: ") + c.lastShown + "\n"), std::string::npos)
            << text;
        // The last reduction shown is the cap's; the one after it is not.
        EXPECT_NE(text.find(std::string("CRZ:") + c.lastShown), std::string::npos);
        // The cap plus one, e.g. "3000" gives "3001"; CRZs print with four digits, so the search
        // cannot match a longer number.
        const std::string after = std::to_string(std::stoi(c.lastShown) + 1);
        EXPECT_EQ(text.find("CRZ:" + after), std::string::npos) << text;
    }
}

TEST_F(MirrorTest, RefusedParametersLeaveTheirWordAndNoMirror) {
    const std::string image = Write("mf.bin", ImageOf(3, Reductions(kLayouts[3].model, {1})));
    const std::string notAnImage = Write("text.bin", "nothing here");
    // A valid stream header of another kind, refused like any non-image.
    const std::string tape = Write("mfd.bin", MfImageBuilder::StreamHeader("PRD-C", kSerial, '2'));
    const std::string journal = Write("j.dat", "MFD_IND" + std::string(200, '\0'));
    const std::string base = Base();
    struct Case {
        const char* name;
        const char* image;
        const char* base;
        const char* rangeKind;
        const char* first;
        const char* last;
        int word;
    } cases[] = {
        {"no image", nullptr, base.c_str(), "1", "1", "1", 0x0800},
        {"not an image", notAnImage.c_str(), base.c_str(), "1", "1", "1", 0x0800},
        {"a detail-tape image", tape.c_str(), base.c_str(), "1", "1", "1", 0x0800},
        {"a sales journal", journal.c_str(), base.c_str(), "1", "1", "1", 0x0800},
        {"a missing base", image.c_str(), nullptr, "1", "1", "1", 0x0102},
        {"a missing range kind", image.c_str(), base.c_str(), nullptr, "1", "1", 0x0104},
        {"range kind 2", image.c_str(), base.c_str(), "2", "1", "1", 7},
        {"CRZ from 0", image.c_str(), base.c_str(), "1", "0", "5", 7},
        {"CRZ ending before it starts", image.c_str(), base.c_str(), "1", "5", "4", 7},
        {"a day past the last", image.c_str(), base.c_str(), "0", "01012026", "02012038", 7},
        {"dates ending before they start", image.c_str(), base.c_str(), "0", "02012026", "01012026",
         7},
        {"a date that is none", image.c_str(), base.c_str(), "0", "01132026", "01012027", 7},
        {"a date before 2000", image.c_str(), base.c_str(), "0", "31121999", "01012026", 7},
    };
    // Every case returns 1 with a parameter word and no library result, and no mirror is ever
    // created.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so the word checked comes from this call alone.
        core_.lastError.SetLastError(0, 0, 0, 0, 0);
        EXPECT_EQ(FiscalMemoryMirror(core_).GetFiscalMemoryReadingMirror(
                      c.image, c.base, "0", c.rangeKind, c.first, c.last),
                  1);
        EXPECT_EQ(core_.lastError.parameterError, c.word);
        EXPECT_EQ(core_.lastError.libraryResult, 0);
        EXPECT_FALSE(platform::PathExists(MirrorPath()));
    }

    // The ends of the date range: 1 January 2000 reads from the 2nd, 01/01/2038 is the last day.
    ASSERT_EQ(Mirror(image, base.c_str(), "0", "01012000", "01012038"), 0);
    const std::string text = Text(MirrorPath()).value_or("");
    EXPECT_NE(text.find("DATA INICIAL: 02/01/2000  DATA FINAL: 01/01/2038\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("CRZ:0001"), std::string::npos);
}

TEST_F(MirrorTest, TheMirrorAppearsOnlyWholeAndSigned) {
    const std::string image = Write("mf.bin", ImageOf(4, Reductions(kLayouts[4].model, {1, 2})));
    // A stream header followed by bytes that do not split into records.
    const std::string damaged =
        Write("bad.bin", MfImageBuilder::StreamHeader("ZEKTA", kSerial, '1') + "\x22\0\0\0" +
                             std::string(10, '\0') + "\xFF\xFF");
    const std::string earlier = "the mirror of an earlier run\n";

    // A range without reductions still gives its mirror.
    ASSERT_EQ(Mirror(image, Base().c_str(), "1", "7", "9"), 0);
    EXPECT_NE(Text(MirrorPath()).value_or("").find(kNone + "\n"), std::string::npos);

    std::vector<std::string> signedPaths;
    int signResult = 0;
    // The signer checks that it gets a file other than the mirror, already ending with the total,
    // while the mirror's name does not yet hold the new text; it returns signResult unchanged when
    // nonzero, otherwise appends "EAD0123\n", which the signed case expects at the end of the
    // mirror.
    auto signer = [&](int enable, const std::string& path) {
        EXPECT_EQ(enable, 1);
        // What is signed is the whole mirror, before it takes the mirror's name.
        EXPECT_NE(path, MirrorPath());
        EXPECT_EQ(Text(MirrorPath()).value_or("").find(kTotal), std::string::npos);
        EXPECT_TRUE(testsupport::ReadFileBytes(path).ends_with(kTotal + "0002\n"));
        signedPaths.push_back(path);
        if (signResult != 0) return signResult;
        testsupport::WriteFileBytes(path, testsupport::ReadFileBytes(path) + "EAD0123\n");
        return 0;
    };
    struct Case {
        const char* name;
        std::string image;
        bool ead;
        bool seam;
        int signResult;
        const char* endsWith;  // nullptr: refused, the earlier mirror kept
    } cases[] = {
        {"unsigned", image, false, true, 0, "ES: 0002\n"},
        {"signed", image, true, true, 0, "ES: 0002\nEAD0123\n"},
        {"a signature that fails", image, true, true, 1, nullptr},
        {"no signer", image, true, false, 0, nullptr},
        {"an image that cannot be split", damaged, false, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed so a successful case is judged only on what this call writes.
        platform::RemoveFile(MirrorPath());
        core_.config.EAD = c.ead ? 1 : 0;
        core_.fileSigning.signFile = nullptr;
        if (c.seam) core_.fileSigning.signFile = signer;
        signResult = c.signResult;
        signedPaths.clear();
        core_.lastError.SetLastError(0, 0, 0, 0, 0);
        // Only refused cases seed the earlier mirror, which must survive byte for byte.
        if (c.endsWith == nullptr) testsupport::WriteFileBytes(MirrorPath(), earlier);
        const int r = FiscalMemoryMirror(core_).GetFiscalMemoryReadingMirror(
            c.image.c_str(), Base().c_str(), "0", "1", "1", "2");
        if (c.endsWith != nullptr) {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(Text(MirrorPath()).value_or("").ends_with(c.endsWith));
        } else {
            EXPECT_EQ(r, 1);
            // Unlike parameter refusals, these failures set libraryResult to 1.
            EXPECT_EQ(core_.lastError.libraryResult, 1);
            EXPECT_EQ(Text(MirrorPath()), earlier);
        }
        // The signer runs exactly once when signing is on and installed, even when it fails; the
        // damaged image has signing off, so it never reaches the signer.
        EXPECT_EQ(signedPaths.size(), c.ead && c.seam ? 1u : 0u);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }

    // What a killed run (pid 2^22 - 1 is above Linux's limit) left beside the mirror goes with
    // the next run: its work name and the file being written under it.
    core_.config.EAD = 0;
    // Both names start with the mirror's name and a dot, so Leftovers reports them until the run
    // removes them.
    for (const char* tail : {".part~4194303-abcdef", ".part~4194303-abcdef.part~4194303-ghijkl"})
        testsupport::WriteFileBytes(MirrorPath() + tail, "left");
    ASSERT_EQ(Mirror(image, Base().c_str(), "1", "1", "2"), 0);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(MirrorTest, ARelativeBaseIsTakenFromTheCurrentFolder) {
    const std::string image = Write("mf.bin", ImageOf(1, Reductions(kLayouts[1].model, {1})));
    // The current folder is process-wide, so it is restored before any assertion can return early
    // and leave later tests in "cwd".
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::create_directories(dir_.File("cwd"));
    std::filesystem::current_path(dir_.File("cwd"));
    const int r = Mirror(image, "lmf", "1", "1", "1");
    std::filesystem::current_path(saved);
    ASSERT_EQ(r, 0);
    // The relative base "lmf" resolves against the current folder, giving "cwd/lmfDOC_ESP.txt".
    EXPECT_TRUE(Text(dir_.File("cwd/lmfDOC_ESP.txt")).value_or("").ends_with(kTotal + "0001\n"));
}

}  // namespace
}  // namespace jobs
