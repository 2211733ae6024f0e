#pragma once
// The command catalogues of both command sets: for each group a dispatcher that maps the
// command's index to its builder, and the builders themselves. Every builder has one of two
// shapes:
//   native:  code (four hexadecimal digits), extension word, raw text parameters, FS between the
//            fields; the reply's fields 1, 2 and 4 are the status words, fields 6... the data;
//   DKR/ECF: code and extension byte (two hexadecimal digits each, no separator), raw text
//            parameters each followed by '|'; the reply's fields 3..7 are the five status bytes,
//            items 10... the data.
// A builder whose request cannot be built whole (a field the adder refuses) sends nothing: a
// missing field would shift every later parameter into the wrong place on the printer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/printer_command.h"
#include "link/printer_link.h"
#include "link/transport_status.h"

namespace printerlink {

// Every builder and dispatcher runs on the link it is given.
using NativeBuilder = TransportStatus (*)(PrinterLink& link, const CommandParams* params,
                                          CommandReply* reply);
using DkrEcfBuilder = TransportStatus (*)(PrinterLink& link, const DkrEcfParams* params,
                                          DkrEcfReply* reply);
using NativeDispatcher = int32_t (*)(PrinterLink& link, int32_t index, const CommandParams* params,
                                     CommandReply* reply);
using DkrEcfDispatcher = int32_t (*)(PrinterLink& link, int32_t index, const DkrEcfParams* params,
                                     DkrEcfReply* reply);

namespace NativeCommandSet {
int32_t DispatchFiscalCouponCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                                    CommandReply* reply);
// Groups 2 and 4.
int32_t DispatchNonFiscalCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                                 CommandReply* reply);
int32_t DispatchReportCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                              CommandReply* reply);
int32_t DispatchQueryCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                             CommandReply* reply);
int32_t DispatchConfigurationCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                                     CommandReply* reply);
int32_t DispatchGroup9Command(PrinterLink& link, int32_t index, const CommandParams* params,
                              CommandReply* reply);
int32_t DispatchCheckStationCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                                    CommandReply* reply);
int32_t DispatchDisplayCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                               CommandReply* reply);
int32_t DispatchScannerCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                               CommandReply* reply);
int32_t DispatchMechanicsCommand(PrinterLink& link, int32_t index, const CommandParams* params,
                                 CommandReply* reply);

// The dispatcher of a group; nullptr for a group that has none (5, 8 and any outside 1..13).
NativeDispatcher DispatcherOfGroup(int32_t group);
}  // namespace NativeCommandSet

namespace DkrEcfCommandSet {
int32_t DispatchFiscalCouponCommand(PrinterLink& link, int32_t index, const DkrEcfParams* params,
                                    DkrEcfReply* reply);
int32_t DispatchNonFiscalCommand(PrinterLink& link, int32_t index, const DkrEcfParams* params,
                                 DkrEcfReply* reply);
int32_t DispatchReportCommand(PrinterLink& link, int32_t index, const DkrEcfParams* params,
                              DkrEcfReply* reply);
int32_t DispatchConfigurationCommand(PrinterLink& link, int32_t index, const DkrEcfParams* params,
                                     DkrEcfReply* reply);
int32_t DispatchPrinterControlCommand(PrinterLink& link, int32_t index, const DkrEcfParams* params,
                                      DkrEcfReply* reply);
int32_t DispatchDataCommand(PrinterLink& link, int32_t index, const DkrEcfParams* params,
                            DkrEcfReply* reply);

// The dispatcher of a group; nullptr for a group that has none (4, 7 and any outside 1..8).
DkrEcfDispatcher DispatcherOfGroup(int32_t group);
}  // namespace DkrEcfCommandSet

// Indices of the commands sent from outside the link (the connection code, the queries and the
// operations), by group.
namespace catalogue {
inline constexpr int32_t kNativeCouponStatus = 19;  // 0A0A
inline constexpr int32_t kNativeNonFiscalGroup = 2;
inline constexpr int32_t kNativeNonFiscalStatus = 19;            // 0E0B
inline constexpr int32_t kNonFiscalOpen = 1;                     // 0E01
inline constexpr int32_t kNonFiscalPrintLine = 2;                // 0E02, up to two lines
inline constexpr int32_t kNonFiscalClose = 3;                    // 0E06
inline constexpr int32_t kNonFiscalSellItem = 4;                 // 0E15
inline constexpr int32_t kNonFiscalPayment = 5;                  // 0E1A
inline constexpr int32_t kNonFiscalItemAdjustment = 6;           // 0E16
inline constexpr int32_t kNonFiscalSubtotalAdjustment = 7;       // 0E16
inline constexpr int32_t kNonFiscalCancellation = 8;             // 0E18
inline constexpr int32_t kNonFiscalPaymentCancel = 9;            // 0E10
inline constexpr int32_t kNonFiscalCardVoucher = 10;             // 0E30
inline constexpr int32_t kNonFiscalPrintBytes = 11;              // 0E02, counted bytes
inline constexpr int32_t kNonFiscalSubtotal = 17;                // 0E03
inline constexpr int32_t kNonFiscal15Lines = 18;                 // 0E32
inline constexpr int32_t kNonFiscalItemAdjustmentByNumber = 20;  // 0E17
inline constexpr size_t kNonFiscalBatchLines = 15;
inline constexpr int32_t kNativeReportGroup = 3;
inline constexpr int32_t kNativeReadingX = 1;            // 0802
inline constexpr int32_t kNativeReductionZ = 2;          // 0801
inline constexpr int32_t kNativeFiscalMemoryReport = 3;  // 0910
inline constexpr int32_t kNativeRawFiscalMemory = 4;     // 0911
inline constexpr int32_t kNativeDetailMemoryReport = 5;  // 0940
inline constexpr int32_t kNativeDetailMemoryByDate = 6;  // 0942
inline constexpr int32_t kNativeOpenDay = 7;             // 0805
inline constexpr int32_t kNativeDetailMemoryByCrz = 8;   // 0943
inline constexpr int32_t kNativeTaggedDetailMemory = 9;  // 0941
inline constexpr int32_t kNativeAutoReductionZ = 10;     // 0803
inline constexpr int32_t kNativeQueryGroup = 6;
inline constexpr int32_t kNativeTaxRates = 1;              // 0542
inline constexpr int32_t kNativeUserData = 2;              // 0507
inline constexpr int32_t kNativeJournalData = 3;           // 080A
inline constexpr int32_t kNativeClock = 5;                 // 0502
inline constexpr int32_t kNativePrinterData = 6;           // 0402
inline constexpr int32_t kNativeSetOperator = 7;           // 0550
inline constexpr int32_t kNativeDecimalPlaces = 9;         // 0585
inline constexpr int32_t kNativeCurrencySymbol = 10;       // 0581
inline constexpr int32_t kNativeStatus = 11;               // 0001, the native probe
inline constexpr int32_t kNativeOperatingTimes = 12;       // 080C
inline constexpr int32_t kNativeTableEntry = 14;           // 0902
inline constexpr int32_t kNativeTotals = 15;               // 0906
inline constexpr int32_t kNativeCounters = 16;             // 0907
inline constexpr int32_t kNativeOperator = 17;             // 0551
inline constexpr int32_t kNativeGrandTotalCode = 18;       // 0561
inline constexpr int32_t kNativeLastItemNumber = 19;       // 0903
inline constexpr int32_t kNativeItemInformation = 20;      // 0904
inline constexpr int32_t kNativeFirmwareTransfer = 21;     // 0220
inline constexpr int32_t kNativeStatistics = 24;           // 090B
inline constexpr int32_t kNativeCharsPerLine = 25;         // 0905
inline constexpr int32_t kNativeLastDocument = 26;         // 0908
inline constexpr int32_t kNativePaperCutState = 27;        // 0755
inline constexpr int32_t kNativeDaylightSavingState = 28;  // 0511
inline constexpr int32_t kNativeFirmwareBuild = 29;        // 090B, field 23
inline constexpr int32_t kNativeDailyGrossSale = 32;       // 090C
inline constexpr int32_t kNativeJournalTotals = 33;        // 090D
inline constexpr int32_t kNativeDetailMemoryBlock = 34;    // 090E, the work-around's command
inline constexpr int32_t kNativeKeyBlock = 35;             // 0522
inline constexpr int32_t kNativeIssDiscount = 36;          // 0513
inline constexpr int32_t kNativeCommandLog = 37;           // 0230
inline constexpr int32_t kNativeTagSupport = 38;           // 0921
inline constexpr int32_t kNativeRoundTrunc = 39;           // 0586
inline constexpr int32_t kNativeAutoReductionZState = 40;  // 0804
inline constexpr int32_t kNativeConfigurationGroup = 7;
inline constexpr int32_t kConfigAddTaxRate = 1;              // 0540
inline constexpr int32_t kConfigAddPayment = 2;              // 050C
inline constexpr int32_t kConfigAddReport = 3;               // 0570
inline constexpr int32_t kConfigAddTotalizer = 4;            // 0572
inline constexpr int32_t kConfigSetClock = 5;                // 0501
inline constexpr int32_t kConfigCurrencySymbol = 6;          // 0580
inline constexpr int32_t kConfigDaylightSavingState = 7;     // 0511
inline constexpr int32_t kConfigToggleDaylightSaving = 8;    // 0510
inline constexpr int32_t kConfigDocumentSpacing = 9;         // 0752
inline constexpr int32_t kNativeLineSpacing = 10;            // 0750
inline constexpr int32_t kConfigFiscalizationData = 11;      // 0503
inline constexpr int32_t kConfigUserTexts = 12;              // 0504
inline constexpr int32_t kConfigLogo = 13;                   // 0520: hex bitmap, count, text
inline constexpr int32_t kConfigDeleteTaxRate = 14;          // 0541
inline constexpr int32_t kConfigDeleteReport = 15;           // 0574
inline constexpr int32_t kConfigDeletePayment = 16;          // 050E
inline constexpr int32_t kConfigDeleteTotalizer = 17;        // 0576
inline constexpr int32_t kConfigIssDiscount = 18;            // 0512
inline constexpr int32_t kConfigPaperCut = 19;               // 0754
inline constexpr int32_t kConfigSerialSpeed = 20;            // 000A
inline constexpr int32_t kConfigLogoPrinting = 21;           // 0591
inline constexpr int32_t kConfigSetKey = 22;                 // 0521
inline constexpr int32_t kConfigEnableKey = 23;              // 0525
inline constexpr int32_t kConfigNewDetailMemory = 24;        // 0412
inline constexpr int32_t kConfigConfirmFiscalization = 25;   // 0505
inline constexpr int32_t kConfigEnableFiscalization = 26;    // 0506
inline constexpr int32_t kConfigMunicipalRegistration = 27;  // 050A
inline constexpr int32_t kConfigDecimalPlaces = 28;          // 0508
inline constexpr int32_t kConfigRoundTrunc = 29;             // 0509
inline constexpr int32_t kNativeGroup9 = 9;
inline constexpr int32_t kNativeCheckStationGroup = 10;
inline constexpr int32_t kStationAuthentication = 1;        // EE11; variant 1 reprints
inline constexpr int32_t kStationPrintCheck = 2;            // EE10
inline constexpr int32_t kStationAuthenticationBitmap = 3;  // EE1C
inline constexpr int32_t kStationCheckCurrency = 4;         // EE20
inline constexpr int32_t kStationMicrStart = 5;             // 0721
inline constexpr int32_t kStationMicrData = 6;              // 0724, the text in slot 0
inline constexpr int32_t kStationRelease = 7;               // 0725
inline constexpr int32_t kStationMicrEnd = 8;               // 0722
inline constexpr int32_t kStationCheckParameters1 = 9;      // EE18
inline constexpr int32_t kStationCheckParameters2 = 10;     // EE1A
inline constexpr int32_t kStationTextLine = 11;             // EE02, the line in text[1]
inline constexpr int32_t kStationEject = 12;                // EE06
inline constexpr int32_t kStationPreparePaper = 13;         // EE08
inline constexpr int32_t kStationCancelPrinting = 14;       // EE12
inline constexpr int32_t kStationSelect = 16;               // EE01
inline constexpr int32_t kNativeDisplayGroup = 11;
inline constexpr int32_t kDisplayText = 1;        // DD02
inline constexpr int32_t kDisplayCursor = 2;      // DD10
inline constexpr int32_t kDisplayClear = 3;       // DD03
inline constexpr int32_t kDisplayConfigure = 4;   // DD20
inline constexpr int32_t kDisplayInitialise = 5;  // DD40
inline constexpr int32_t kNativeScannerGroup = 12;
inline constexpr int32_t kScannerStart = 1;       // 0747
inline constexpr int32_t kScannerContinue = 2;    // 0748
inline constexpr int32_t kScannerEnd = 3;         // 0749
inline constexpr int32_t kScannerCancel = 4;      // 074A
inline constexpr int32_t kScannerPreScan = 5;     // 0746
inline constexpr int32_t kScannerSetArea = 6;     // 0741
inline constexpr int32_t kScannerGetArea = 7;     // 0742
inline constexpr int32_t kScannerSetCrop = 8;     // 0743
inline constexpr int32_t kScannerGetCrop = 9;     // 0744
inline constexpr int32_t kScannerClearCrop = 10;  // 0745
// The image data one 0748 reply carries at most (a data area of 2,048 bytes with its terminator).
inline constexpr int32_t kScannerDataChars = 2047;
inline constexpr int32_t kNativeMechanicsGroup = 13;
inline constexpr int32_t kNativePaperFeed = 1;         // 0701
inline constexpr int32_t kNativePaperCut = 2;          // 0702
inline constexpr int32_t kNativeRawLine = 3;           // the application's line, status words
inline constexpr int32_t kNativeRawLineWithReply = 4;  // the application's line, reply as text
// The longest application line the raw-line builders take; a longer one is refused whole.
inline constexpr size_t kRawLineMaxChars = 4096;
// Whether an application line names a command that carries a signing key (0521 sets it, 0525
// enables it): what follows its code stays out of the call's log line and of its frame dumps.
bool RawLineCarriesKey(std::string_view line);
// The line as the call's log line shows it: a key-carrying line keeps its code (and its
// extension when that is a command word) and shows the mask in place of the rest.
std::string RawLineAsLogged(std::string_view line);
inline constexpr int32_t kDkrEcfDataGroup = 8;
inline constexpr int32_t kDkrEcfDataQuery = 1;  // 1A, the DKR/ECF probe
}  // namespace catalogue

// The native fiscal-coupon group (1) and its commands.
namespace catalogue {
inline constexpr int32_t kNativeFiscalCouponGroup = 1;
inline constexpr int32_t kCouponOpen = 1;                     // 0A01
inline constexpr int32_t kCouponSellItem = 2;                 // 0A02
inline constexpr int32_t kCouponPayment = 3;                  // 0A05
inline constexpr int32_t kCouponClose = 4;                    // 0A06
inline constexpr int32_t kCouponItemAdjustment = 5;           // 0A04 on the last item
inline constexpr int32_t kCouponSubtotalAdjustment = 6;       // 0A04 on the subtotal
inline constexpr int32_t kCouponCancellation = 10;            // 0A18; 7, 8, 9 and 14 reach it too
inline constexpr int32_t kCouponState = 11;                   // 0A0C
inline constexpr int32_t kCouponSubtotal = 12;                // 0A03
inline constexpr int32_t kCouponConsumerData = 13;            // 0A20
inline constexpr int32_t kCouponOpenDrawer = 15;              // 0707
inline constexpr int32_t kCouponSaleMessage = 16;             // 0A22
inline constexpr int32_t kCouponPartialCancel = 17;           // 0A15
inline constexpr int32_t kCouponDrawerState = 18;             // 0708
inline constexpr int32_t kCouponApplicationMessages = 20;     // 0A23
inline constexpr int32_t kCouponItemAdjustmentByNumber = 21;  // 0A07: text[0] value, text[1] item
inline constexpr int32_t kCouponSellItemAdded = 22;           // 0A12
// 0A22 carries eight message lines of at most 150 characters each.
inline constexpr size_t kSaleMessageLines = 8;
inline constexpr size_t kSaleMessageLineWidth = 150;
}  // namespace catalogue

// The DKR/ECF groups of readings (3), configuration (5), printer control (6) and data (8).
namespace catalogue {
inline constexpr int32_t kDkrEcfReportGroup = 3;
inline constexpr int32_t kDkrEcfReadingX = 1;            // 14, in blocks
inline constexpr int32_t kDkrEcfReductionZ = 2;          // 15
inline constexpr int32_t kDkrEcfFiscalMemoryReport = 3;  // 16, in blocks
inline constexpr int32_t kDkrEcfTransferReport = 4;      // 23
inline constexpr int32_t kDkrEcfDetailReprint = 5;       // 64
inline constexpr int32_t kDkrEcfConfigurationGroup = 5;
inline constexpr int32_t kDkrEcfConfigQuery9938 = 1;             // 1A "99" "38"
inline constexpr int32_t kDkrEcfConfigAppMessage = 2;            // 18
inline constexpr int32_t kDkrEcfConfigDaylightSaving = 3;        // 50
inline constexpr int32_t kDkrEcfConfigTaxRate = 4;               // 51
inline constexpr int32_t kDkrEcfConfigEnableFinancial = 5;       // 52
inline constexpr int32_t kDkrEcfConfigDisableFinancial = 6;      // 53
inline constexpr int32_t kDkrEcfConfigPayment = 7;               // 54
inline constexpr int32_t kDkrEcfConfigNonFiscalTotalizer = 8;    // 55
inline constexpr int32_t kDkrEcfConfigManagerReport = 9;         // 56
inline constexpr int32_t kDkrEcfConfigPublicKey = 10;            // 59
inline constexpr int32_t kDkrEcfConfigTransferAddress = 11;      // 5A
inline constexpr int32_t kDkrEcfConfigStore = 12;                // 5B
inline constexpr int32_t kDkrEcfConfigEcfNumber = 13;            // 5C
inline constexpr int32_t kDkrEcfConfigUserInformation = 14;      // 5D
inline constexpr int32_t kDkrEcfConfigAuthorisedDocuments = 15;  // 5E
inline constexpr int32_t kDkrEcfConfigCnpjIeIm = 16;             // 5F
inline constexpr int32_t kDkrEcfConfigCurrencySymbol = 17;       // 62
inline constexpr int32_t kDkrEcfConfigClock = 18;                // 65
inline constexpr int32_t kDkrEcfConfigConsumerFooter = 19;       // 95
inline constexpr int32_t kDkrEcfConfigOperator = 20;             // 9A
inline constexpr int32_t kDkrEcfConfigGrandTotalCoding = 21;     // 9B
inline constexpr int32_t kDkrEcfEnterIntervention = 22;          // 46
inline constexpr int32_t kDkrEcfLeaveIntervention = 23;          // 47
inline constexpr int32_t kDkrEcfLeaveInterventionWithData = 24;  // 47 with data
inline constexpr int32_t kDkrEcfPrinterControlGroup = 6;
inline constexpr int32_t kDkrEcfOpenDrawer = 1;          // 06
inline constexpr int32_t kDkrEcfCutPaper = 2;            // 0B
inline constexpr int32_t kDkrEcfInterruptReading = 3;    // 19
inline constexpr int32_t kDkrEcfBasicSoftwareImage = 2;  // 66
inline constexpr int32_t kDkrEcfFiscalMemoryImage = 3;   // 67
inline constexpr int32_t kDkrEcfDetailMemoryImage = 4;   // 68
inline constexpr int32_t kDkrEcfTransferDataImage = 5;   // 69
inline constexpr int32_t kDkrEcfCommandSetVersion = 6;   // 93
inline constexpr int32_t kDkrEcfCouponXml = 7;           // 96
inline constexpr int32_t kDkrEcfBlockFF = 8;             // FF, extension 06
}  // namespace catalogue

// The two builder shapes, for the builders of every catalogue.
namespace builder {

// One field of a reply slot list: the reply field's number and the slot's width including the
// terminating zero of the original record (0: the slot runs to the end of the reply block).
struct SlotLayout {
    int32_t field;
    int32_t width;
};

// Native request: the code, the extension (none: no extension field), then the parameters,
// every field but the last followed by FS. Exchanges it and waits for the reply. Returns the
// first refusal of the field adder (nothing is sent), the exchange's failure, or the last status.
TransportStatus ExchangeNative(PrinterLink& link, std::string_view code,
                               std::optional<std::string_view> extension,
                               std::span<const std::string> params);
// The same with every parameter sent as the given field kind (raw text, or hexadecimal text
// sent as bytes); `secret`: the request carries key material, which its frame dumps leave out.
TransportStatus ExchangeNativeAs(PrinterLink& link, std::string_view code,
                                 std::optional<std::string_view> extension,
                                 std::span<const std::string> params, int32_t paramKind,
                                 bool secret = false);
// DKR/ECF request: code and extension byte, then every parameter followed by '|'.
TransportStatus ExchangeDkrEcf(PrinterLink& link, std::string_view code, std::string_view extension,
                               std::span<const std::string> params);

// Reply fields 1, 2 and 4 as the three 16-bit status words.
TransportStatus ReadNativeStatusWords(PrinterLink& link, CommandReply& reply);
// The slots in order from the fields present (up to the reply's field count); a field longer
// than its slot is cut to the slot's width less one. Returns the status of the last field read.
TransportStatus ReadSlots(PrinterLink& link, std::span<const SlotLayout> slots,
                          std::vector<std::string>& out);
// One reply field as text, cut to width - 1 characters (0: to the data capacity).
TransportStatus ReadTextField(PrinterLink& link, int32_t field, int32_t width, std::string& out);

// The five status bytes into raw and the three derived words.
TransportStatus ReadDkrEcfStatus(PrinterLink& link, DkrEcfReply& reply);

}  // namespace builder
}  // namespace printerlink
