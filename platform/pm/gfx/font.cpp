#include "platform/pm/gfx/font.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/pm/gfx/cp437.h"

namespace gfx {

namespace {

// The window system's face names and the fontconfig pattern that stands in
// for each. Matched ignoring case, on the start of the face name, so that
// "System Proportional Non-ISO" takes the "System Proportional" row.
struct FaceMapping {
  std::string_view face;
  const char* pattern;
};
constexpr std::array<FaceMapping, 8> kFaces = {{
    {"WarpSans", "sans-serif:width=75"},  // narrow sans serif
    {"System Proportional", "sans-serif"},
    {"System Monospaced", "monospace"},
    {"System VIO", "monospace"},
    {"Courier", "monospace"},
    {"Helv", "sans-serif"},
    {"Tms Rmn", "serif"},
    {"Times New Roman", "serif"},
}};
constexpr const char* kDefaultPattern = "sans-serif";
constexpr int kDefaultPoints = 10;
constexpr size_t kRenderCacheLimit = 512;  // strings per font

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(s[i]) != lower(prefix[i])) return false;
  }
  return true;
}

const char* PatternFor(std::string_view face) {
  for (const auto& m : kFaces) {
    if (StartsWithNoCase(face, m.face)) return m.pattern;
  }
  return kDefaultPattern;
}

// Everything below is guarded by this lock: the cache, fontconfig's and
// SDL_ttf's state.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

bool EnsureTtf() {
  static bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    std::fprintf(stderr, "torvis: cannot initialise font rendering: %s\n", TTF_GetError());
    return false;
  }();
  return ok;
}

std::string FindFontFileLocked(std::string_view face) {
  // Each pattern is matched once; fontconfig is shut down at exit, which
  // also frees what it keeps internally.
  static std::map<std::string, std::string> files;
  static bool ready = [] {
    if (!FcInit()) return false;
    std::atexit([] {
      std::lock_guard<std::mutex> guard(Lock());
      FcFini();
    });
    return true;
  }();
  const char* pattern = PatternFor(face);
  if (auto it = files.find(pattern); it != files.end()) return it->second;
  if (!ready) return {};
  std::string file;
  if (FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern))) {
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
  }
  files.emplace(pattern, file);
  return file;
}

// Splits "<points>.<face>"; a missing or unreadable size is the default.
void ParseNameSize(std::string_view nameSize, int& points, std::string_view& face) {
  points = kDefaultPoints;
  face = nameSize;
  size_t dot = nameSize.find('.');
  if (dot == std::string_view::npos) return;
  int value = 0;
  auto [end, ec] = std::from_chars(nameSize.data(), nameSize.data() + dot, value);
  if (ec == std::errc() && end == nameSize.data() + dot && value > 0 && value <= 200) {
    points = value;
    face = nameSize.substr(dot + 1);
  }
}

}  // namespace

struct Font::Impl {
  std::string name;
  std::string file;
  int pixelSize = 0;
  TTF_Font* ttf = nullptr;
  int averageWidth = 0, height = 0, ascent = 0, descent = 0, lineSkip = 0;
  mutable std::unordered_map<std::string, std::shared_ptr<const Bitmap>> renders;

  int WidthLocked(std::string_view cp437) const {
    if (cp437.empty()) return 0;
    if (!ttf) return int(cp437.size()) * averageWidth;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(ttf, Cp437ToUtf8(cp437).c_str(), &w, &h) != 0) return 0;
    return w;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

const std::string& Font::Name() const { return impl_->name; }
const std::string& Font::File() const { return impl_->file; }
int Font::PixelSize() const { return impl_->pixelSize; }
int Font::AverageCharWidth() const { return impl_->averageWidth; }
int Font::CharHeight() const { return impl_->height; }
int Font::Ascent() const { return impl_->ascent; }
int Font::Descent() const { return impl_->descent; }
int Font::LineSkip() const { return impl_->lineSkip; }

int Font::TextWidth(std::string_view cp437) const {
  std::lock_guard<std::mutex> guard(Lock());
  return impl_->WidthLocked(cp437);
}

std::shared_ptr<const Bitmap> Font::Render(std::string_view cp437) const {
  std::lock_guard<std::mutex> guard(Lock());
  std::string key(cp437);
  if (auto it = impl_->renders.find(key); it != impl_->renders.end()) return it->second;
  auto bitmap = std::make_shared<Bitmap>();
  if (impl_->ttf && !cp437.empty()) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(impl_->ttf, Cp437ToUtf8(cp437).c_str(), SDL_Color{255, 255, 255, 255});
    if (s) {
      SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(s);
      if (argb) {
        bitmap->Resize(argb->w, argb->h);
        SDL_LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
          const auto* src = reinterpret_cast<const Pixel*>(static_cast<const uint8_t*>(argb->pixels) + size_t(y) * size_t(argb->pitch));
          std::copy(src, src + argb->w, bitmap->Row(y));
        }
        SDL_UnlockSurface(argb);
        SDL_FreeSurface(argb);
      }
    }
  }
  // A bounded cache: texts that change every refresh would otherwise grow it
  // without end; starting afresh when full keeps it simple and cheap.
  if (impl_->renders.size() >= kRenderCacheLimit) impl_->renders.clear();
  impl_->renders.emplace(std::move(key), bitmap);
  return bitmap;
}

std::string FindFontFile(std::string_view face) {
  std::lock_guard<std::mutex> guard(Lock());
  return FindFontFileLocked(face);
}

Font& GetFont(std::string_view nameSize, float scale) {
  if (!(scale > 0.0f)) scale = 1.0f;
  int points;
  std::string_view face;
  ParseNameSize(nameSize, points, face);
  int pixelSize = std::max(1, int(std::lround(points * 96.0 / 72.0 * scale)));

  std::lock_guard<std::mutex> guard(Lock());
  // Never destroyed: fonts stay valid for threads still painting at exit.
  static auto& cache = *new std::map<std::pair<std::string, int>, std::unique_ptr<Font>>;
  auto key = std::make_pair(std::string(nameSize), pixelSize);
  if (auto it = cache.find(key); it != cache.end()) return *it->second;

  auto impl = std::make_unique<Font::Impl>();
  impl->name = std::string(nameSize);
  impl->pixelSize = pixelSize;
  impl->file = FindFontFileLocked(face);
  if (EnsureTtf() && !impl->file.empty()) {
    // SDL_ttf sizes are points at 72 dpi, that is pixels.
    impl->ttf = TTF_OpenFont(impl->file.c_str(), pixelSize);
  }
  if (impl->ttf) {
    impl->height = TTF_FontHeight(impl->ttf);
    impl->ascent = TTF_FontAscent(impl->ttf);
    impl->descent = -TTF_FontDescent(impl->ttf);
    impl->lineSkip = std::max(TTF_FontLineSkip(impl->ttf), impl->height);
    // The mean advance over the Latin letters, rounded.
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int width = impl->WidthLocked(kLetters);
    impl->averageWidth = std::max(1, (width + int(kLetters.size()) / 2) / int(kLetters.size()));
  } else {
    static bool told = false;
    if (!told) {
      std::fprintf(stderr, "torvis: no font file opens for \"%.*s\" (%s); text is not drawn\n",
                   int(nameSize.size()), nameSize.data(), impl->file.empty() ? "fontconfig found none" : TTF_GetError());
      told = true;
    }
    // Nominal metrics keep layouts in dialog units sensible.
    impl->height = impl->lineSkip = pixelSize + pixelSize / 4;
    impl->ascent = pixelSize;
    impl->descent = impl->height - pixelSize;
    impl->averageWidth = std::max(1, pixelSize / 2);
  }
  Font& font = *cache.emplace(key, std::make_unique<Font>(std::move(impl))).first->second;
  return font;
}

}  // namespace gfx
