/*
 * Checks the XML export, both the writer alone and through ReportOutputMux. Escaped is tested on
 * its own. Whole files are then written from sample records and searched as text, and xmllint also
 * checks them where it is installed. The XmlExportWriter tests call SetIdentity and Open first,
 * add documents, and read the file only after Close. The mux tests show that the mask passed to
 * SetXmlMask decides whether a file is made at all and which document kinds go in it. They also
 * show that an export that cannot open fails both Open and Close.
 */
#include "taxfiles/xml_export_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "support/temp_dir.h"
#include "taxfiles/report_output_mux.h"
#include "unit/taxfiles/sample_records.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

// xmllint, where it is installed, must accept the file.
void ExpectWellFormed(const std::string& path) {
    // GTEST_SKIP here marks the calling test skipped and leaves this helper without running
    // xmllint.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint is not installed";
    }
    // The path is put in single quotes for the shell. The tool's messages go to the same stream as
    // its output.
    const std::string command = "xmllint --noout '" + path + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << testing::FileContent(path);
}

TEST(XmlExport, TextsAreEscaped) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    // Cases cover the five markup characters as entities, and CR, LF and control bytes (0x01,
    // 0x1F, 0x7F) each turned into one space. The byte 0xE9 passes unchanged, and the empty string
    // stays empty.
    const Case cases[] = {{"A & B", "A &amp; B"},
                          {"<item>", "&lt;item&gt;"},
                          {"\"quoted\" 'too'", "&quot;quoted&quot; &apos;too&apos;"},
                          {"line\r\nbreak\x01", "line  break "},
                          {"caf\xE9", "caf\xE9"},
                          {"", ""},
                          {"&", "&amp;"},
                          {"plain text with no mark at all", "plain text with no mark at all"},
                          {"<a>b\x7F\x1F'", "&lt;a&gt;b  &apos;"},
                          {"ends in >", "ends in &gt;"}};
    for (const Case& c : cases) EXPECT_EQ(XmlExportWriter::Escaped(c.text), c.escaped);
}

// Markup, quotes and a control byte are placed in the identity, the consumer name and an item
// description. The file must still parse, and formatted numbers must still show: quantity with
// three decimals, money with two.
TEST(XmlExport, HostileTextsStillGiveAWellFormedFile) {
    testsupport::TempDir dir;
    const std::string path = dir.File("run_.xml");
    XmlExportWriter writer;
    writer.SetIdentity({"SERIAL<&>", 'A', "MODEL\"1\""});
    ASSERT_TRUE(writer.Open(path));
    CouponValues coupon = testing::SampleCoupon();
    coupon.consumerName = "</Cupom><x a='1'>&\x02";
    writer.AddCoupon(coupon);
    CouponItemValues item = testing::SampleItem();
    item.description = "P\xC3O & LEITE <500g> \"novo\"";
    writer.AddItem(item);
    PaymentValues payment = testing::SamplePayment();
    writer.AddPayment(payment);
    writer.AddOtherDocument(testing::SampleOtherDocument());
    writer.AddNonFiscalVoucher(coupon);
    writer.AddNonFiscalItem(testing::SampleNonFiscalItem());
    ASSERT_TRUE(writer.Close());
    const std::string xml = testing::FileContent(path);
    EXPECT_NE(xml.find("<Item numero=\"1\" codigo=\"7891234567895\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("quantidade=\"2.500\""), std::string::npos);
    EXPECT_NE(xml.find("valorUnitario=\"15.99\""), std::string::npos);
    EXPECT_NE(xml.find("<Pagamento meio=\"CARTAO CREDITO\" valor=\"37.50\""), std::string::npos);
    // The consumer name tries to close the coupon and open an element; that text must never appear
    // raw.
    EXPECT_EQ(xml.find("<x a="), std::string::npos);
    ExpectWellFormed(path);
}

TEST(XmlExport, ItemsAndPaymentsGoInsideTheirOwnDocumentOnly) {
    testsupport::TempDir dir;
    const std::string path = dir.File("run_.xml");
    XmlExportWriter writer;
    ASSERT_TRUE(writer.Open(path));
    writer.AddCoupon(testing::SampleCoupon());  // COO 4567
    CouponItemValues stray = testing::SampleItem();
    stray.coo = 9999;
    // The stray item's COO, 9999, matches no open coupon, so only the matching item may be
    // written.
    writer.AddItem(stray);
    writer.AddItem(testing::SampleItem());
    ASSERT_TRUE(writer.Close());
    const std::string xml = testing::FileContent(path);
    // The first and last "<Item" coincide, so there is at most one; the next two lines need it to
    // exist.
    EXPECT_EQ(xml.find("<Item"), xml.rfind("<Item")) << "one item only";
    EXPECT_LT(xml.find("<Cupom"), xml.find("<Item"));
    EXPECT_LT(xml.find("<Item"), xml.find("</Cupom>"));
    ExpectWellFormed(path);
}

TEST(XmlExport, TheMaskChoosesTheDocumentKinds) {
    struct Case {
        int mask;
        bool file, coupon, voucher, reduction;
    };
    // Each row gives, for one mask, whether the file exists and which of the coupon, the voucher
    // and the "RZ" document it holds. 0xFFFF and 0x00FF write no file, and 0x8000 writes all
    // three.
    const Case cases[] = {
        {0xFFFF, false, false, false, false}, {0x8000, true, true, true, true},
        {0x0100, true, true, false, false},   {0x4200, true, false, true, true},
        {0x00FF, false, false, false, false},
    };
    testsupport::TempDir dir;
    const std::string base = dir.File("run");
    for (const Case& c : cases) {
        // Each case uses a fresh mux, so no mask or open file carries over from the previous row.
        ReportOutputMux mux(2);
        mux.SetXmlMask(c.mask);
        ASSERT_EQ(mux.Open(base, dir.Path()), 0);
        const EcfIdentity id = testing::SampleIdentity();
        mux.OnCtpCouponStart({}, id, testing::SampleCoupon());
        mux.OnCtpCouponItem({}, id, testing::SampleItem());
        CouponValues voucher = testing::SampleCoupon();
        // The voucher gets its own COO so that it is a separate document from the coupon.
        voucher.coo = 4568;
        mux.OnCtpNonFiscalVoucherStart({}, id, voucher);
        mux.OnCtpOtherDocument({}, id, testing::SampleOtherDocument());  // "RZ"
        ASSERT_EQ(mux.Close(base, "", ""), 0);
        const std::string path = ReportOutputMux::XmlName(base);
        ASSERT_EQ(platform::PathExists(path), c.file) << std::hex << c.mask;
        if (!c.file) continue;
        const std::string xml = testing::FileContent(path);
        EXPECT_EQ(xml.find("<Cupom ") != std::string::npos, c.coupon) << std::hex << c.mask;
        EXPECT_EQ(xml.find("<ComprovanteNaoFiscal ") != std::string::npos, c.voucher)
            << std::hex << c.mask;
        EXPECT_EQ(xml.find("denominacao=\"RZ\"") != std::string::npos, c.reduction)
            << std::hex << c.mask;
        ExpectWellFormed(path);
        // The file is removed so that the next row's PathExists check sees only what that row
        // wrote.
        platform::RemoveFile(path);
    }
}

TEST(XmlExport, AnExportThatCannotStartFailsTheRun) {
    testsupport::TempDir dir;
    // The base lies in a folder that does not exist, so with the mask asking for an export the
    // file cannot be created.
    const std::string base = dir.File("missing/run");
    ReportOutputMux mux(2);
    mux.SetXmlMask(0x8000);
    EXPECT_EQ(mux.Open(base, dir.Path()), 1);
    mux.OnCtpCouponStart({}, {}, testing::SampleCoupon());
    EXPECT_EQ(mux.Close(base, "", ""), 1) << "the export asked for was not written";
}

}  // namespace
}  // namespace taxfiles
