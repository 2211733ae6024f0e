#pragma once
// The XML export of a run's documents ("_.xml"): one element per document, its items and
// payments inside it, in the order the documents come. Texts are written in the host code page
// (ISO-8859-1, as the declaration says) and escaped, so the file is well-formed whatever a
// description holds.

#include <string>

#include "taxfiles/atomic_output_file.h"
#include "taxfiles/tax_records.h"

namespace taxfiles {

class XmlExportWriter {
public:
    // Document kinds, the bits of the mirror's mask.
    static constexpr int kCoupon = 0x01, kReductionZ = 0x02, kMemoryReading = 0x04,
                         kReadingX = 0x08, kManagementReport = 0x10, kCardVoucher = 0x20,
                         kNonFiscalVoucher = 0x40, kCancellation = 0x80;

    // Which document kinds the export holds.
    void SetKinds(int kinds) { kinds_ = kinds; }
    int Kinds() const { return kinds_; }
    // The printer of the root element, written with the first document: an identity the image
    // gives after the opening still names the file.
    void SetIdentity(const EcfIdentity& identity) { identity_ = identity; }

    // The file is written in place of its temporary name from the start and renamed at the close.
    // The file is never signed: an EAD line after the root element would leave it no XML.
    bool Open(const std::string& outputPath);
    bool IsOpen() const { return output_.IsOpen(); }

    void AddCoupon(const CouponValues& values);
    void AddNonFiscalVoucher(const CouponValues& values);
    void AddItem(const CouponItemValues& item);
    void AddNonFiscalItem(const NonFiscalItemValues& item);
    void AddPayment(const PaymentValues& payment);
    void AddOtherDocument(const OtherDocumentValues& values);

    bool Close();
    void Discard();

    // Escapes a text for an attribute value; control characters become blanks.
    static std::string Escaped(const std::string& text);
    // The kind bit of a document denomination ("RZ", "LX", "RG", "NC", ...); 0 for one not
    // exported as a document of its own (a receipt's "CN": the receipt itself is exported).
    static int KindOfDenomination(const std::string& denomination);

private:
    void OpenDocument(const char* element, const CouponValues& values, const char* counterName);
    void CloseDocument();
    // The declaration and the root element's start, once, before the first content.
    void StartFile();
    // Writes the line built in line_.
    void Write() { output_.Write(line_); }

    int kinds_ = 0;
    EcfIdentity identity_;
    AtomicOutputFile output_;
    bool started_ = false;
    const char* openElement_ = nullptr;
    int64_t openCoo_ = -1;
    // The line under construction, its storage kept from line to line.
    std::string line_;
};

}  // namespace taxfiles
