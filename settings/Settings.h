// SPDX-License-Identifier: GPL-3.0-or-later
// The settings kept between runs under the key Software\Quorrin\Tandrel of the current user.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/ExcludePatterns.h"
#include "platform/Platform.h"
#include "platform/regfile/Registry.h"

namespace tandrel {

inline constexpr const char* kSettingsKey = "Software\\Quorrin\\Tandrel";

// The window placement record: eleven little-endian 32-bit fields, 44 bytes.
struct WindowPlacement {
  std::uint32_t length = 44;
  std::uint32_t flags = 0;
  std::uint32_t showCmd = 1;
  std::int32_t minX = 0, minY = 0;  // ptMinPosition
  std::int32_t maxX = 0, maxY = 0;  // ptMaxPosition
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // rcNormalPosition
  bool operator==(const WindowPlacement&) const = default;
};
inline constexpr std::size_t kWindowPlacementSize = 44;

enum : std::uint32_t { SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
                       SW_SHOW = 5, SW_MINIMIZE = 6 };
// Flags of the record: a minimised window that is restored comes back maximised.
enum : std::uint32_t { WPF_RESTORETOMAXIMIZED = 2 };

std::string EncodePlacement(const WindowPlacement& placement);  // 44 bytes
// Overlays up to 44 bytes onto `placement`, field by field from the start.
void DecodePlacement(const std::string& bytes, WindowPlacement& placement);

// What the stored values say is to be applied to the main window; an absent value leaves the
// window's own (designed) value.
struct LoadedSettings {
  std::string Path1;  // stored folders after sanitising; never empty
  std::string Path2;
  std::optional<int> FontSize;                // points, truncated toward zero; absent also
                                              // when the stored size is no number an int holds
  std::optional<std::string> FontName;        // present and not empty
  std::optional<WindowPlacement> Placement;   // length field already 44
  std::optional<std::int32_t> Height1;        // Panel1 height
  std::optional<std::int32_t> Width1;         // TreeView1 width
  std::optional<std::int32_t> Width2;         // TreeView2 width
  // What is left out of the folder states (values Exclude and ExcludeGit); the defaults, which
  // leave nothing out, where they are absent or of another type.
  ExcludeSettings Exclude;
  // The size the preview of bringing a pair in step had when it last closed (values
  // PreviewWidth and PreviewHeight, in the window's pixels); absent until it has been opened.
  std::optional<std::int32_t> PreviewWidth;
  std::optional<std::int32_t> PreviewHeight;
  // What the user is to be told at start about the settings file as it was found (kept aside,
  // or left alone); empty when there is nothing to tell.
  std::string Notice;
};

// Opens (creating) the key into `registry`, reads the eight values and sanitises the folders.
// `currentPlacement` is the window's placement, which a short stored record only partly
// replaces. Throws ERegistryException, naming the value, for a value of unexpected type or size;
// then `registry` is left empty and nothing has been written.
LoadedSettings LoadSettings(Platform& platform, const WindowPlacement& currentPlacement,
                            std::unique_ptr<TRegistry>& registry);

// The stored exclusion alone, for work without a window (the plan on the command line): the
// key is read, never written.
ExcludeSettings LoadExcludeSettings(Platform& platform);

// The window's state at close.
struct SettingsSnapshot {
  WindowPlacement Placement;
  std::int32_t Height1 = 0;
  std::int32_t Width1 = 0;
  std::int32_t Width2 = 0;
  int FontSize = 9;
  std::string FontName;
  std::string Path1;  // the current folders' bytes, empty when a pane has none
  std::string Path2;
  // Written after the eight values only when it leaves something out or was stored before,
  // so the settings of a user who never set it stay as they were.
  ExcludeSettings Exclude;
  // Written only when the preview has a size to keep.
  std::optional<std::int32_t> PreviewWidth;
  std::optional<std::int32_t> PreviewHeight;
};

// Raised by SaveSettings when the values could not be saved; carries where they were to go,
// and, when the settings file was left alone at the start (so this run's settings were kept in
// memory only and never meant to be written), why it was.
class ESettingsSaveError : public ERegistryException {
 public:
  ESettingsSaveError(const std::string& what, std::string location, std::string leftAlone = {})
      : ERegistryException(what), location_(std::move(location)), leftAlone_(std::move(leftAlone)) {}
  const std::string& Location() const { return location_; }
  const std::string& LeftAloneReason() const { return leftAlone_; }

 private:
  std::string location_;
  std::string leftAlone_;
};

// Writes the eight values (and the exclusion's two, see SettingsSnapshot), then closes and frees the key. The key is freed also when the save
// fails; then ESettingsSaveError (an ERegistryException) is raised and the settings stored
// before stay whole. Does nothing when no key is open (it was already saved).
void SaveSettings(std::unique_ptr<TRegistry>& registry, const SettingsSnapshot& state);

// The text of the message box shown when the settings could not be saved at close: which
// settings were lost, where they were to be kept, and why. For a settings file left alone at
// the start it says that this run's settings were kept in memory only and the file untouched.
std::string SaveFailureMessage(const ESettingsSaveError& error);
std::string SaveFailureMessage(const std::string& location, const ERegistryException& error);

// The text of the message box shown at start when the stored settings were not used as they
// were found; empty for a notice of nothing.
std::string OpenNoticeMessage(const RegistryOpenNotice& notice);

}  // namespace tandrel
