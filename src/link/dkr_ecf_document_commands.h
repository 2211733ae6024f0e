/*
 * The command indices the DKR/ECF document operations load into PrinterCommand, in two groups:
 * fiscal-coupon commands (group 1) and non-fiscal commands (group 2). Within each group the
 * indices run 1, 2, 3 … without gaps, and the trailing comment on each gives the command code it
 * stands for. Those codes do not rise in the same steps. Indices in one group overlap those of the
 * other, so an index names a command only together with its group.
 */
#pragma once
// The indices of the DKR/ECF coupon (group 1) and non-fiscal (group 2) commands, as the document
// operations load them into PrinterCommand.

#include <cstdint>

namespace printerlink::catalogue {

inline constexpr int32_t kDkrEcfFiscalCouponGroup = 1;
inline constexpr int32_t kDkrEcfCouponOpen = 1;                       // 01
inline constexpr int32_t kDkrEcfCouponSellItem = 2;                   // 02
inline constexpr int32_t kDkrEcfCouponCancelItem = 3;                 // 03
inline constexpr int32_t kDkrEcfCouponPayment = 4;                    // 04
inline constexpr int32_t kDkrEcfCouponClose = 5;                      // 05
// Index 6 stands for code 07; the indices stay consecutive where the codes skip.
inline constexpr int32_t kDkrEcfCouponCancel = 6;                     // 07
inline constexpr int32_t kDkrEcfCouponItemAdjustment = 7;             // 1B
inline constexpr int32_t kDkrEcfCouponCancelItemAdjustment = 8;       // 1C
inline constexpr int32_t kDkrEcfCouponSubtotalAdjustment = 9;         // 1D
inline constexpr int32_t kDkrEcfCouponCancelSubtotalAdjustment = 10;  // 1E
inline constexpr int32_t kDkrEcfCouponCancelDocument = 11;            // 1F
inline constexpr int32_t kDkrEcfCouponPartialCancel = 12;             // 97
inline constexpr int32_t kDkrEcfCouponOpenForCfe = 13;                // 9C
inline constexpr int32_t kDkrEcfCouponSellItemDetailed = 14;          // 9D

// Indices restart at 1 here, so index 1 of group 2 and index 1 of group 1 are different commands.
inline constexpr int32_t kDkrEcfNonFiscalGroup = 2;
inline constexpr int32_t kDkrEcfOpenCardVoucher = 1;           // 08
inline constexpr int32_t kDkrEcfPrintLine = 2;                 // 09
inline constexpr int32_t kDkrEcfCloseCardVoucherOrReport = 3;  // 0A
inline constexpr int32_t kDkrEcfOpenManagementReport = 4;      // 0C
inline constexpr int32_t kDkrEcfCancelCardVoucher = 5;         // 0D
inline constexpr int32_t kDkrEcfCardVoucherCopy = 6;           // 0E
inline constexpr int32_t kDkrEcfReprintCardVoucher = 7;        // 0F
inline constexpr int32_t kDkrEcfOpenReceipt = 8;               // 10
inline constexpr int32_t kDkrEcfSellNonFiscalItem = 9;         // 11
inline constexpr int32_t kDkrEcfCloseReceipt = 10;             // 12
inline constexpr int32_t kDkrEcfCancelNonFiscalPayment = 11;   // 13
inline constexpr int32_t kDkrEcfWithdrawalOrChangeFund = 12;   // 17
// Shares code 09 with kDkrEcfPrintLine but has an index of its own, for a line carried as one raw
// block.
inline constexpr int32_t kDkrEcfPrintCountedBytes = 13;        // 09 with one raw block (QR code)

}  // namespace printerlink::catalogue
