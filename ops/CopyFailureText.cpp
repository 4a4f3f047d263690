// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/CopyFailureText.h"

#include <cstdio>

#include "ops/CopyCommand.h"

namespace tandrel {

// Words a copy failure for the user: CopyFailedText picks the second line by cause, and
// ByteCountText turns the raw byte counts into short sizes where space ran out.
std::string ByteCountText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " バイト";
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // The second condition keeps the index inside kUnits, so EB takes whatever is left.
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  // Fewer decimals as the value grows, about three digits in all: 1536 bytes become 1.5 and print
  // as "1.50 KB", while 12582912 bytes print as "12.0 MB".
  std::snprintf(text, sizeof text, value < 10.0 ? "%.2f %s" : value < 100.0 ? "%.1f %s" : "%.0f %s",
                value, kUnits[unit]);
  return text;
}

std::string CopyFailedText(const CopyFailure& failure) {
  std::string text = kCopyFailedMessage;
  switch (failure.cause) {
    case CopyFailureCause::Unknown:
      return text;
    case CopyFailureCause::NoSpace:
      text += "\nコピー先のドライブの空きが足りません．";
      // With a needed size of 0 the amounts are left out and only the shortage is told.
      if (failure.needed > 0)
        text += "コピーには " + ByteCountText(failure.needed) + " 要りますが，空きは " +
                ByteCountText(failure.available) +
                " です（古いファイルはコピーが終わるまで残るため，その分は空きになりません）．";
      return text;
    case CopyFailureCause::ReadOnlyFileSystem:
      return text + "\nコピー先のドライブは読み出し専用です．";
    case CopyFailureCause::NameRefused:
      return text + "\nコピー先のドライブはこのファイル名を使えません．";
    case CopyFailureCause::DriveGone:
      return text + "\nドライブが見つかりません．取り外されたか，接続が切れています．";
    case CopyFailureCause::TargetNotWritable:
      return text + "\nコピー先のファイルは書き込みが許されていません．";
    case CopyFailureCause::TargetChanged:
      return text + "\nコピー先のファイルが確認の後で変更されました．";
    case CopyFailureCause::SourceChanged:
      return text + "\nコピー元のファイルがコピーの途中で変更されました．";
  }
  // Reached only by a value without a case above; the message is then the first line alone.
  return text;
}

}  // namespace tandrel
