// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the settings at start-up and writing them back at close.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "settings/Settings.h"

namespace tandrel {

namespace {

constexpr const char* kPath1 = "Path1";
constexpr const char* kPath2 = "Path2";
constexpr const char* kFontSize = "FontSize";
constexpr const char* kFontName = "FontName";
constexpr const char* kWndPlace = "WndPlace";
constexpr const char* kHeight1 = "Height1";
constexpr const char* kWidth1 = "Width1";
constexpr const char* kWidth2 = "Width2";
constexpr const char* kExclude = "Exclude";
constexpr const char* kExcludeGit = "ExcludeGit";
constexpr const char* kPreviewWidth = "PreviewWidth";
constexpr const char* kPreviewHeight = "PreviewHeight";

void PutField(std::string& out, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

std::uint32_t GetField(const std::string& in, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;)
    value = (value << 8) | static_cast<unsigned char>(in[offset + i]);
  return value;
}

std::uint32_t Unsigned(std::int32_t v) { return static_cast<std::uint32_t>(v); }
std::int32_t Signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// A stored folder stays only when its drive is a fixed or a network drive; the root handed to
// the drive query is the folder's first three bytes ("D:\" of "D:\WORK\").
void ForgetUnusableFolder(Platform& platform, std::string& folder) {
  if (folder.empty()) return;
  const unsigned type = platform.GetDriveType(folder.substr(0, 3));
  if (type != DRIVE_FIXED && type != DRIVE_REMOTE) folder.clear();
}

// The whole number of points of a stored size, truncated toward zero; nothing for a size that
// no whole number can hold (not a number, infinite, or beyond the range of int).
std::optional<int> WholePoints(double size) {
  if (!std::isfinite(size)) return std::nullopt;
  const double whole = std::trunc(size);
  if (whole < static_cast<double>(std::numeric_limits<int>::min()) ||
      whole > static_cast<double>(std::numeric_limits<int>::max()))
    return std::nullopt;
  return static_cast<int>(whole);
}

std::optional<std::int32_t> ReadIntegerIfPresent(const TRegistry& reg, const char* name) {
  if (!reg.ValueExists(name)) return std::nullopt;
  return reg.ReadInteger(name);
}

// The exclusion's values are this program's own: one of another type than it writes reads as
// the default, never as a failed start.
ExcludeSettings ReadExclude(const TRegistry& reg) {
  ExcludeSettings exclude;
  try {
    if (reg.ValueExists(kExclude)) exclude.Patterns = SplitPatterns(reg.ReadString(kExclude));
  } catch (const ERegistryException&) {
    exclude.Patterns.clear();
  }
  try {
    if (reg.ValueExists(kExcludeGit)) exclude.Git = reg.ReadInteger(kExcludeGit) == 1;
  } catch (const ERegistryException&) {
    exclude.Git = false;
  }
  return exclude;
}

}  // namespace

std::string EncodePlacement(const WindowPlacement& p) {
  std::string out(kWindowPlacementSize, '\0');
  PutField(out, 0, p.length);
  PutField(out, 4, p.flags);
  PutField(out, 8, p.showCmd);
  PutField(out, 12, Unsigned(p.minX));
  PutField(out, 16, Unsigned(p.minY));
  PutField(out, 20, Unsigned(p.maxX));
  PutField(out, 24, Unsigned(p.maxY));
  PutField(out, 28, Unsigned(p.left));
  PutField(out, 32, Unsigned(p.top));
  PutField(out, 36, Unsigned(p.right));
  PutField(out, 40, Unsigned(p.bottom));
  return out;
}

void DecodePlacement(const std::string& bytes, WindowPlacement& p) {
  // The stored bytes replace the leading bytes of the record as it stands, so a short value
  // (even one that ends inside a field) changes only what it covers.
  std::string record = EncodePlacement(p);
  record.replace(0, std::min(bytes.size(), record.size()), bytes, 0, record.size());
  p.length = GetField(record, 0);
  p.flags = GetField(record, 4);
  p.showCmd = GetField(record, 8);
  p.minX = Signed(GetField(record, 12));
  p.minY = Signed(GetField(record, 16));
  p.maxX = Signed(GetField(record, 20));
  p.maxY = Signed(GetField(record, 24));
  p.left = Signed(GetField(record, 28));
  p.top = Signed(GetField(record, 32));
  p.right = Signed(GetField(record, 36));
  p.bottom = Signed(GetField(record, 40));
}

LoadedSettings LoadSettings(Platform& platform, const WindowPlacement& currentPlacement,
                            std::unique_ptr<TRegistry>& registry) {
  // The key is handed over only when every value has been read, so a failed read leaves no
  // open key behind and nothing can be saved from it.
  registry.reset();
  auto reg = std::make_unique<TRegistry>(platform.OpenCurrentUserKey(kSettingsKey));

  LoadedSettings loaded;
  loaded.Path1 = reg->ReadString(kPath1);
  loaded.Path2 = reg->ReadString(kPath2);

  ForgetUnusableFolder(platform, loaded.Path1);
  ForgetUnusableFolder(platform, loaded.Path2);
  if (loaded.Path1.empty() || loaded.Path2.empty()) {
    const std::string systemRoot = platform.GetSystemDirectory().substr(0, 3);
    if (loaded.Path1.empty()) loaded.Path1 = systemRoot;
    if (loaded.Path2.empty()) loaded.Path2 = systemRoot;
  }

  if (reg->ValueExists(kFontSize)) loaded.FontSize = WholePoints(reg->ReadFloat(kFontSize));

  if (reg->ValueExists(kFontName)) {
    std::string name = reg->ReadString(kFontName);
    if (!name.empty()) loaded.FontName = std::move(name);
  }

  if (reg->ValueExists(kWndPlace)) {
    char buffer[kWindowPlacementSize];
    const std::size_t got = reg->ReadBinaryData(kWndPlace, buffer, sizeof buffer);
    WindowPlacement placement = currentPlacement;
    DecodePlacement(std::string(buffer, got), placement);
    placement.length = kWindowPlacementSize;
    loaded.Placement = placement;
  }

  loaded.Height1 = ReadIntegerIfPresent(*reg, kHeight1);
  loaded.Width1 = ReadIntegerIfPresent(*reg, kWidth1);
  loaded.Width2 = ReadIntegerIfPresent(*reg, kWidth2);
  loaded.Exclude = ReadExclude(*reg);
  // The program's own values: one of another type, or no size at all, reads as absent.
  try {
    const auto width = ReadIntegerIfPresent(*reg, kPreviewWidth);
    const auto height = ReadIntegerIfPresent(*reg, kPreviewHeight);
    if (width && height && *width > 0 && *height > 0) {
      loaded.PreviewWidth = width;
      loaded.PreviewHeight = height;
    }
  } catch (const ERegistryException&) {
  }

  loaded.Notice = OpenNoticeMessage(reg->OpenNotice());
  registry = std::move(reg);
  return loaded;
}

ExcludeSettings LoadExcludeSettings(Platform& platform) {
  const TRegistry reg(platform.OpenCurrentUserKey(kSettingsKey));
  return ReadExclude(reg);
}

void SaveSettings(std::unique_ptr<TRegistry>& registry, const SettingsSnapshot& state) {
  if (!registry) return;
  // Taken out first: the key is freed however the save ends.
  const std::unique_ptr<TRegistry> reg = std::move(registry);
  const std::string location = reg->Location();

  WindowPlacement placement = state.Placement;
  placement.length = kWindowPlacementSize;
  if (placement.showCmd == SW_MINIMIZE) placement.showCmd = SW_SHOW;

  try {
    const std::string record = EncodePlacement(placement);
    reg->WriteBinaryData(kWndPlace, record.data(), record.size());
    reg->WriteInteger(kHeight1, state.Height1);
    reg->WriteInteger(kWidth1, state.Width1);
    reg->WriteInteger(kWidth2, state.Width2);
    reg->WriteFloat(kFontSize, static_cast<double>(state.FontSize));
    reg->WriteString(kFontName, state.FontName);
    reg->WriteString(kPath1, state.Path1);
    reg->WriteString(kPath2, state.Path2);
    if (!state.Exclude.Patterns.empty() || reg->ValueExists(kExclude))
      reg->WriteString(kExclude, JoinPatterns(state.Exclude.Patterns));
    if (state.Exclude.Git || reg->ValueExists(kExcludeGit))
      reg->WriteInteger(kExcludeGit, state.Exclude.Git ? 1 : 0);
    if (state.PreviewWidth && state.PreviewHeight) {
      reg->WriteInteger(kPreviewWidth, *state.PreviewWidth);
      reg->WriteInteger(kPreviewHeight, *state.PreviewHeight);
    }
    reg->CloseKey();
  } catch (const ERegistryException& e) {
    const RegistryOpenNotice notice = reg->OpenNotice();
    throw ESettingsSaveError(e.what(), location,
                             notice.What == RegistryOpenNotice::Kind::LeftAlone ? notice.Reason
                                                                                 : std::string());
  }
}

std::string SaveFailureMessage(const std::string& location, const ERegistryException& error) {
  std::string text =
      "設定を保存できませんでした．\n"
      "ウィンドウの位置と大きさ，ペインの大きさ，フォント，両方のフォルダ"
      "（WndPlace, Height1, Width1, Width2, FontSize, FontName, Path1, Path2）の今の状態は"
      "保存されず，保存先にあった設定がそのまま残っています．\n\n"
      "保存先：" +
      location;
  const std::string reason = error.what();
  if (!reason.empty()) text += "\n理由：" + reason;
  return text;
}

std::string SaveFailureMessage(const ESettingsSaveError& error) {
  if (error.LeftAloneReason().empty()) return SaveFailureMessage(error.Location(), error);
  return "設定を保存しませんでした．\n"
         "設定ファイルを起動時に読み込めなかったため，"
         "ウィンドウの位置と大きさ，ペインの大きさ，フォント，両方のフォルダ"
         "（WndPlace, Height1, Width1, Width2, FontSize, FontName, Path1, Path2）の今回の状態は"
         "メモリの中だけで使い，どこにも保存していません．"
         "設定ファイルは名前を変えず，書き換えずにそのまま残しています．\n\n"
         "設定ファイル：" +
         error.Location() + "\n理由：" + error.LeftAloneReason();
}

std::string OpenNoticeMessage(const RegistryOpenNotice& notice) {
  std::string text;
  switch (notice.What) {
    case RegistryOpenNotice::Kind::None:
      return text;
    case RegistryOpenNotice::Kind::KeptAside:
      text =
          "設定ファイルの内容を読み取れなかったため，既定の設定で起動しました．\n"
          "元のファイルは次の名前で残してあります．\n\n" +
          notice.KeptAside;
      break;
    case RegistryOpenNotice::Kind::LeftAlone:
      text =
          "設定ファイルを読み込めないため，既定の設定で起動しました．"
          "このファイルは読み込まず，終了時にも書き換えません．\n\n"
          "設定ファイル：" +
          notice.Location;
      break;
  }
  if (!notice.Reason.empty()) text += "\n理由：" + notice.Reason;
  return text;
}

}  // namespace tandrel
