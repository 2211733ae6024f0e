#pragma once
// What every document family (the fiscal coupon, the non-fiscal documents) does around its own
// commands: the argument-failure words, the DKR/ECF steps that are not available, the
// native outcome rule, the sales-journal seam, the LongCommandMode counters query after an
// adjustment, the segmented detail-tape copy after a close, and the payment lines.

#include <climits>
#include <cstdint>
#include <string>

#include "link/printer_command.h"
#include "operations/coupon_lookups.h"
#include "session/interface_core.h"

namespace operations {

// Parameter-error kind of a number text in the wrong form (not decimal digits, or too long to
// rescale), and of a decimals count outside 0..9: kind * 256 + argument number, as the
// validator's words.
inline constexpr int kArgumentBadNumber = 9;
// The most decimals a caller's number is read with.
inline constexpr int kMostDecimals = 9;

// Before a command that prints a document, reads the day or ends it (a document command, a
// reading X, the reduction Z, the day opening, a printed memory reading): the sales journal follows
// the printer first, while the printer's last document still tells the end of the one the journal
// holds. The journal asks the printer nothing unless an exchange went unanswered since it last
// followed or this is the connection's first command; it never fails the command.
void FollowPrinterFirst(session::InterfaceCore& session);

// A command that prints a document of its own went unanswered (the exchanges left unsettled moved
// on from `unsettledBefore`, the count just before it): the journal is told, so that it takes that
// document from the printer before its next record, or says the day misses it. `event`: the
// denomination the document's event carries (empty: whichever the printer's last document says).
void NoteUnansweredDocument(session::InterfaceCore& session, uint64_t unsettledBefore,
                            const char* event);

class DocumentSteps {
protected:
    DocumentSteps(session::InterfaceCore& session, CouponLookups& lookups)
        : session_(session), lookups_(lookups) {}

    // Runs one native command of a group and applies the native outcome rule: 28 (printing
    // error) passes, any other failed run or a printer refusal gives 1. Unanswered() then says
    // whether the command went unanswered (the printer may have carried it out).
    int RunNative(int32_t group, int32_t index, const printerlink::CommandParams& params,
                  printerlink::CommandReply& reply);
    // A DKR/ECF step that is not available: result 1, and the last-error record
    // says the command is not valid.
    int DkrEcfNotAvailable(const char* operation);
    // The second set's payment number: a text under 3 characters is the number itself (read as
    // ReadNumber reads it, the argument's word when it is none); a longer one is a method name
    // looked up in the printer's payment table (cut to 15 characters without trailing blanks
    // first when cutName), whose names match case and all. A name the table lacks is refused:
    // its word (0x0900 + the argument's number), 1; so is a number past `maximum`.
    int DkrEcfPaymentNumber(int argumentNumber, const char* payment, bool cutName, int& number,
                            int32_t maximum = INT32_MAX);
    // A number the caller gives as a text, read as every path to either command set reads it
    // (ArgumentValidator::CheckNumber: "12abc" is 12): 0 with the number; 1 with the argument's
    // bad-number word for a text that is no number of 0..maximum (no leading digit, a '|', a
    // negative, a value beyond the field), the missing-argument word for a null text. Nothing
    // is ever cut or held to the bound and sent as another number.
    int ReadNumber(int argumentNumber, const char* text, int32_t& number,
                   int32_t maximum = INT32_MAX);
    // The bound a number is read with (ReadNumber) where the second set's command takes no larger
    // one in its field (DkrEcfDocuments' maxima): on that set a number past it is refused as the
    // caller's argument, with the document path's word, never as the place the second set's own
    // command gives it; the native printer's field takes any.
    int32_t SecondSetMaximum(int32_t maximum) const { return Native() ? INT32_MAX : maximum; }
    // An item's number, read with the second set's three digits as its bound.
    int ReadItemNumber(int argumentNumber, const char* item, int32_t& number);
    // A number field the caller may leave out: a null or empty text keeps its meaning (digits
    // "", number 0); any other text is read as ReadNumber reads it, with its leading digits as
    // the caller wrote them for the native printer's text field ("007abc" goes as "007").
    int OptionalNumberText(int argumentNumber, const char* text, std::string& digits,
                           int32_t& number, int32_t maximum = INT32_MAX);
    // A failed argument check: its word in the last-error record, result 1.
    int ArgumentFailed();
    int BadNumber(int argumentNumber);
    // A number the caller gives with the count of its decimals, brought to `to` decimals into
    // `out`: a count that is none (outside 0 to kMostDecimals) is refused as its own argument, a
    // number that does not read as one as the number's. 0, or 1 when refused.
    int RescaledNumber(int numberArgument, const char* text, int decimalsArgument, int decimals,
                       int to, std::string& out);
    // The barcode command's type, height, width, text position and font, the caller's arguments
    // from `typeArgument` on: 0 when the command takes them all, else the first it does not take
    // is refused (core::RefusedBarcodeArgument) and 1.
    int CheckBarcodeArguments(int typeArgument, int type, int height, int width, int hriPosition,
                              int font);
    bool Native() const { return session_.connection.UsesNativeProtocol(); }
    // Journal records are written while a fiscal-file programme is on and the journal is wired
    // (the record seam of the coupon, or the event seam of the non-fiscal documents).
    bool JournalOn() const;
    void Journal(const session::CouponJournalRecord& record);
    // A record that carries only a value (a subtotal).
    void JournalValue(session::CouponJournalRecord::Kind kind, int64_t value);
    static session::CouponJournalRecord ValueRecord(session::CouponJournalRecord::Kind kind,
                                                    int64_t value);
    // A document's closing records, which the journal takes in one step; coo and ccf name the
    // document closed when closing.checkIdentity.
    void JournalClosing(const session::CouponJournalRecord::Closing& closing,
                        bool resetConsumer = false, int64_t coo = 0, int64_t ccf = 0);
    // An item or subtotal discount or surcharge (value -1 and mark 'x' when cancelled).
    void JournalAdjustment(bool onItem, int isDiscount, int64_t number, int64_t value, char mark);
    static session::CouponJournalRecord AdjustmentRecord(bool onItem, int isDiscount,
                                                         int64_t number, int64_t value, char mark);
    // A payment record under the payment table's name for the code; the cached table is read
    // into `table` when it is still empty. Nothing is recorded when no row has the code.
    void JournalPayment(std::string& table, const std::string& code, int64_t value);
    bool PaymentRecord(std::string& table, const std::string& code, int64_t value,
                       session::CouponJournalRecord* record);
    bool Unanswered() const { return unanswered_; }
    // The last command run went unanswered: what its answer would have had the journal record
    // (see session::UnansweredCommand), for the journal to take where the printer shows it done;
    // or, for a command that prints a document, the denomination of its event (empty: the
    // printer's last document says).
    void JournalUnanswered(std::vector<session::CouponJournalRecord> records);
    void JournalUnansweredDocument(const char* event);
    // With LongCommandMode on a successful adjustment or cancellation ends with a counters
    // query, whose result becomes the operation's.
    int AfterAdjustment();
    // After a close or a cancellation, the segmented detail-tape copy follows the printer.
    int SyncSpreadBackup();
    // The two text lines of a payment: cut to 40, helped to wrap on old firmware, translated.
    int PaymentLines(const char* line1, const char* line2, std::string (&lines)[2]);

    session::InterfaceCore& session_;
    CouponLookups& lookups_;
    // The records this family journals are for non-fiscal documents (the journal checks that
    // such a document is the one in its slots).
    bool journalsNonFiscal_ = false;
    // Whether the last RunNative's command went unanswered.
    bool unanswered_ = false;
};

}  // namespace operations
