#include "base/picture_check.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/bytes.h"
#include "base/crc32.h"
#include "tests/support/corruption.h"
#include "tests/support/files.h"

namespace base {
namespace {

using Outcome = PictureCheck::Outcome;

constexpr PictureFormat kPhotos[] = {PictureFormat::Png, PictureFormat::WebP, PictureFormat::Heic};

// A RIFF file of the one chunk; its size is given as the chunk's, as a writer gives it.
std::string WebP(std::string_view type, std::string data) {
  std::string file = "RIFF....WEBP";
  file.append(type).append(4, '\0').append(data);
  StoreLittle(&file[4], static_cast<uint32_t>(file.size() - 8));
  StoreLittle(&file[16], static_cast<uint32_t>(data.size()));
  return file;
}

// The lossless header: its signature, then each side less one in 14 bits, alpha and a version of 0.
std::string Lossless(uint32_t width, uint32_t height, uint32_t version = 0) {
  std::string data(5, '\x2F');
  StoreLittle(&data[1], (width - 1) | (height - 1) << 14 | version << 29);
  return WebP("VP8L", data + std::string(6, '\0'));
}

// The lossy frame's header: the frame's tag (by default a shown key frame with a first partition of 12 bytes), the
// start code, and 14 bits a side.
std::string Lossy(uint16_t width, uint16_t height, uint16_t tag = 0x190, char start = '\x9D') {
  std::string data{0, 0, 0, start, 0x01, 0x2A, 0, 0, 0, 0};
  StoreLittle(&data[0], tag);
  StoreLittle(&data[6], width);
  StoreLittle(&data[8], height);
  return WebP("VP8 ", data + std::string(20, '\0'));
}

std::string Patched(std::string bytes, size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// The extended header: flags, then the canvas's sides less one in 24 bits each; its chunk holds 10 bytes.
std::string Extended(uint32_t width, uint32_t height, size_t length = 10) {
  std::string data(length, '\0');
  for (int i = 0; i < 3; ++i) {
    data[4 + i] = static_cast<char>((width - 1) >> 8 * i);
    data[7 + i] = static_cast<char>((height - 1) >> 8 * i);
  }
  return WebP("VP8X", data);
}

// A file type box of the brands, as its first box.
std::string FileType(std::string_view brands) {
  std::string box = "....ftyp";
  box.append(brands.substr(0, 4)).append(4, '\0').append(brands.substr(4));
  StoreBig(box.data(), static_cast<uint32_t>(box.size()));
  return box + std::string("\0\0\0\x08meta", 8);
}

PictureCheck Check(std::string_view bytes, uint32_t longestSide = 8192) {
  return CheckPicture(AsBytes(bytes), kPhotos, longestSide);
}

// A WebP's size is read from the header of its first chunk, lossy, lossless or extended, and refused outside the
// limit, as a header too short or at odds with itself is refused as damaged.
TEST(PictureCheck, AWebPIsHeldToTheSizeThatItsHeaderDeclares) {
  const std::string lossless = Lossless(2, 1);
  struct Case {
    std::string what, bytes;
    Outcome outcome;
    std::string refusal;
    uint32_t width = 0, height = 0;
  };
  const Case cases[] = {
      {"lossless", lossless, Outcome::Taken, "", 2, 1},
      {"lossy", Lossy(4, 2), Outcome::Taken, "", 4, 2},
      {"lossy, its side's scale bits aside", Lossy(4 | 0xC000, 2), Outcome::Taken, "", 4, 2},
      {"extended", Extended(8192, 5), Outcome::Taken, "", 8192, 5},
      {"lossless, too wide", Lossless(8193, 1), Outcome::TooLarge, "8193x1 pixels, where a side may be 1 to 8192"},
      {"lossy, too tall", Lossy(1, 16383), Outcome::TooLarge, "1x16383 pixels"},
      {"lossy, of no width", Lossy(0, 2), Outcome::Damaged, "a damaged header"},
      {"extended, too large", Extended(1 << 24, 1 << 24), Outcome::TooLarge, "16777216x16777216 pixels"},
      {"lossless, of another signature", Patched(lossless, 20, '\x2E'), Outcome::Damaged, "a damaged header"},
      {"lossless, of version 1", Lossless(2, 1, 1), Outcome::Damaged, "a damaged header"},
      {"lossy, not a key frame", Lossy(4, 2, 0x191), Outcome::Damaged, "a damaged header"},
      {"lossy, not shown", Lossy(4, 2, 0x180), Outcome::Damaged, "a damaged header"},
      {"lossy, its partition past the chunk", Lossy(4, 2, 0x1090), Outcome::Damaged, "a damaged header"},
      {"lossy, without the start code", Lossy(4, 2, 0x190, '\x9C'), Outcome::Damaged, "a damaged header"},
      {"extended, of 9 bytes", Extended(2, 1, 9), Outcome::Damaged, "a damaged header"},
      {"cut in its header", lossless.substr(0, 22), Outcome::Damaged, "a damaged header"},
      {"its chunk longer than the file's", lossless.substr(0, 4) + std::string("\x0C\0\0\0", 4) + lossless.substr(8),
       Outcome::Damaged, "a damaged header"},
      {"of another first chunk", WebP("ALPH", std::string(10, '\0')), Outcome::Unknown, "unknown image type"},
  };
  for (const Case& each : cases) {
    const PictureCheck check = Check(each.bytes);
    EXPECT_EQ(check.outcome, each.outcome) << each.what;
    EXPECT_THAT(check.refusal, testing::StartsWith(each.refusal)) << each.what;
    if (each.outcome != Outcome::Taken) continue;
    ASSERT_TRUE(check.picture) << each.what;
    EXPECT_EQ(check.picture->format, PictureFormat::WebP) << each.what;
    EXPECT_EQ(check.picture->width, each.width) << each.what;
    EXPECT_EQ(check.picture->height, each.height) << each.what;
  }
  constexpr PictureFormat kPng[] = {PictureFormat::Png};
  EXPECT_EQ(CheckPicture(AsBytes(lossless), kPng, 8192).outcome, Outcome::Unknown);
}

// A HEIC is told by a HEIF brand of its file type, major or compatible; its size is left to the decoder.
TEST(PictureCheck, AHeicIsToldByItsBrand) {
  for (const std::string_view brands : {"heic", "mif1heic", "msf1hevc"}) {
    const PictureCheck check = Check(FileType(brands));
    ASSERT_EQ(check.outcome, Outcome::Taken) << brands;
    EXPECT_EQ(check.picture->format, PictureFormat::Heic) << brands;
    EXPECT_EQ(check.picture->width, 0u) << brands;
  }
  const std::string cut = FileType("mp42isomheic").substr(0, 20);
  for (const std::string& other : {FileType("mp42isom"), FileType("qt  "), cut}) {
    EXPECT_EQ(Check(other).outcome, Outcome::Unknown) << other;
  }
  constexpr PictureFormat kPng[] = {PictureFormat::Png};
  EXPECT_EQ(CheckPicture(AsBytes(FileType("heic")), kPng, 8192).outcome, Outcome::Unknown);
}

// A progressive JPEG of 64 x 64 whose frame has `components` of 1 x 1, ids 1 to 4, and then the scans, each with a byte
// of data: the components by their ids, the band from `start` to `end`, and the bits, Ah and Al.
struct Scan {
  std::string ids;
  uint8_t start, end, high, low;
};

std::string Progressive(uint8_t components, const std::vector<Scan>& scans) {
  std::string file("\xFF\xD8\xFF\xC2", 4);
  file += {0, static_cast<char>(8 + 3 * components), 8, 0, 64, 0, 64, static_cast<char>(components)};
  for (char id = 1; id <= components; ++id) file += {id, 0x11, 0};
  for (const Scan& scan : scans) {
    file += {'\xFF', '\xDA', 0, static_cast<char>(6 + 2 * scan.ids.size()), static_cast<char>(scan.ids.size())};
    for (const char id : scan.ids) file += {id, 0};
    file += {static_cast<char>(scan.start), static_cast<char>(scan.end), static_cast<char>(scan.high << 4 | scan.low)};
    file += '\0';
  }
  return file + "\xFF\xD9";
}

// A coefficient's first scan sends its bits down to Al, and each later one the next bit down: no bit twice. A
// progression that sends one again has the decoder pass over every block once more, so that 100 scans of it cost many
// times a legal picture; it is refused from the scans' headers. The most that the format allows is taken: 14 bits of
// each coefficient, one a scan.
TEST(PictureCheck, AProgressiveJpegSendsEachBitOfACoefficientOnce) {
  std::vector<Scan> mostBits{{"\1\2\3\4", 0, 0, 0, 13}};
  for (uint8_t bit = 13; bit > 0; --bit) mostBits.push_back({"\1\2\3\4", 0, 0, bit, static_cast<uint8_t>(bit - 1)});
  for (const char id : std::string("\1\2\3\4")) {
    mostBits.push_back({std::string(1, id), 1, 63, 0, 13});
    for (uint8_t bit = 13; bit > 0; --bit) mostBits.push_back({std::string(1, id), 1, 63, bit, uint8_t(bit - 1)});
  }
  const std::vector<Scan> sent{{"\1", 0, 0, 0, 1}, {"\1", 1, 63, 0, 1}, {"\1", 1, 63, 1, 0}};
  const auto then = [&](const Scan& scan) {
    std::vector<Scan> scans = sent;
    scans.push_back(scan);
    return Progressive(1, scans);
  };
  const std::vector<Scan> dcTwice{{"\1\2\3\4", 0, 0, 0, 1}, {"\1\2\3\4", 0, 0, 0, 0}};
  const std::vector<Scan> refinedFirst{{"\1", 0, 0, 0, 0}, {"\1", 1, 63, 1, 0}};
  const std::vector<Scan> bandByBand{
      {"\1", 0, 0, 0, 0}, {"\1", 1, 5, 0, 2}, {"\1", 6, 63, 0, 1}, {"\1", 1, 5, 2, 1}, {"\1", 1, 63, 1, 0}};
  std::vector<Scan> bandAgain = bandByBand;
  bandAgain.back() = {"\1", 1, 63, 2, 1};  // 1 to 5 are at bit 1 already
  const std::pair<std::string, std::string> cases[] = {
      {Progressive(4, mostBits), ""},
      {Progressive(1, sent), ""},
      {Progressive(1, bandByBand), ""},
      {Progressive(1, bandAgain), "scan 5 sends a coefficient's bit again"},
      {then({"\1", 1, 63, 1, 0}), "scan 4 sends a coefficient's bit again"},
      {then({"\1", 0, 0, 0, 0}), "scan 4 sends a coefficient's first bits again"},
      {Progressive(4, dcTwice), "scan 2 sends a coefficient's first bits again"},
      {Progressive(1, refinedFirst), "scan 2 refines a coefficient before its first bits"},
      {then({"\1", 0, 0, 3, 1}), "scan 4 refines by other than one bit"},
      {then({"\1", 0, 0, 1, 0}), ""},
      {Progressive(1, {{"\1", 0, 0, 0, 14}}), "scan 1 sends a bit finer than the coefficients have"},
      {Progressive(1, {{"\1", 0, 5, 0, 0}}), "scan 1 codes the DC and AC coefficients together"},
      {Progressive(3, {{"\1\2\3", 0, 0, 0, 0}, {"\1\2", 1, 63, 0, 0}}),
       "scan 2 codes the AC coefficients of more than one component"},
      {Progressive(1, {{"\1", 0, 0, 0, 0}, {"\1", 9, 8, 0, 0}}), "scan 2 codes a band out of order"},
      {Progressive(1, {{"\1", 0, 0, 0, 0}, {"\1", 1, 64, 0, 0}}), "scan 2 codes a band out of order"},
  };
  constexpr PictureFormat kJpeg[] = {PictureFormat::Jpeg};
  for (const auto& [file, refusal] : cases) {
    const PictureCheck check = CheckPicture(AsBytes(file), kJpeg, 64);
    EXPECT_EQ(check.outcome, refusal.empty() ? Outcome::Taken : Outcome::TooManyScans) << refusal;
    EXPECT_THAT(check.refusal, testing::StartsWith(refusal));
  }
}

// The decoder reports a picture decoded when it stops before the end at a segment that it does not read, or at the
// file's end, and when a component has no scan: a sequential picture's component without a scan before the stop, a
// progressive one without its first DC bits, or any progressive picture that stops before its last pass, would be
// memory that nothing wrote; so would a progressive picture whose scan's data is followed by more restarts than the
// decoder passes over. A scan of a component that the frame lacks, which the decoder refuses in no words, is
// refused with the check's reason.
TEST(PictureCheck, AJpegWhoseScansLeavePixelsUnwrittenIsRefused) {
  const auto sequential = [](uint8_t components, const std::vector<Scan>& scans) {
    return Progressive(components, scans).replace(3, 1, "\xC0");
  };
  const auto before = [](std::string file, const std::string& segment) {
    return file.insert(file.size() - 2, segment);
  };
  const auto cut = [](std::string file) { return file.substr(0, file.size() - 2); };
  const std::vector<Scan> dc{{"\1\2\3", 0, 0, 0, 0}}, twoOfThree{{"\1", 0, 63, 0, 0}, {"\2", 0, 63, 0, 0}};
  const std::vector<Scan> all{{"\1", 0, 63, 0, 0}, {"\2\3", 0, 63, 0, 0}};
  using namespace std::string_literals;
  // After a scan's data, the decoder passes over one restart, and within it, over one at the end of each restart
  // interval: 2 in 64 blocks, 32 an interval.
  const auto interval = [](size_t at) {
    return Progressive(1, {{"\1", 0, 0, 0, 0}}).insert(at, "\xFF\xDD\0\x04\0\x20"s);
  };
  const std::string tables = "\xFF\xC4\0\x14\x10"s + '\1' + std::string(15, '\0') + '\0' + "\xFF\xDB\0\x43\0"s +
                             std::string(64, '\1') + "\xFF\xDD\0\x04\0\x10"s + "\xFF\xE1\0\x02\xFF\xFE\0\x03\0"s;
  const std::pair<std::string, std::string> cases[] = {
      {Progressive(3, dc), ""},
      {before(Progressive(3, dc), tables), ""},
      {sequential(3, all), ""},
      {before(sequential(3, all), "\xFF\xF0\0\x02"s), ""},
      {cut(sequential(3, all)), ""},
      {Progressive(1, {}), "component 1 without the first bits of its DC coefficients"},
      {Progressive(3, {{"\1\2", 0, 0, 0, 0}, {"\3", 1, 63, 0, 0}}),
       "component 3 without the first bits of its DC coefficients"},
      {sequential(1, {}), "component 1 without a scan"},
      {sequential(3, twoOfThree), "component 3 without a scan"},
      {sequential(3, all).insert(sequential(3, all).rfind("\xFF\xDA"), "\xFF\xF0\0\x02"s),
       "component 2 without a scan before marker 0xF0, where the decoder stops"},
      {before(Progressive(3, dc), "\xFF\xF0\0\x02"s), "marker 0xF0, where the decoder stops before its last pass"},
      {before(Progressive(3, dc), "\xFF\xC2\0\x02"s), "marker 0xC2, where the decoder stops"},
      {before(Progressive(3, dc), "\xFF\xDD\0\x05\0\0\0"s), "marker 0xDD, where the decoder stops"},
      {before(Progressive(3, dc), "\xFF\xDB\0\x03\x20"s), "marker 0xDB, where the decoder stops"},
      {before(Progressive(3, dc), "\xFF\xC4\0\x16\x10\3"s + std::string(15, '\0') + "abc"),
       "marker 0xC4, where the decoder stops"},
      {before(Progressive(3, dc), "\xFF\xFE\0\x03"s), "byte 41, which begins no marker, where the decoder stops"},
      {cut(Progressive(3, dc)), "the file's end, where the decoder stops before its last pass"},
      {before(Progressive(3, dc), "\xFF\xD0"s), ""},
      {before(Progressive(3, dc), "\xFF\xD0\xFF\xD1"s), "marker 0xD1, where the decoder stops before its last pass"},
      {before(Progressive(3, dc), "\xFF\xD0\x55\xFF\xD9"s), "byte 38, which begins no marker, where the decoder stops"},
      {before(sequential(1, {{"\1", 0, 63, 0, 0}}), "\xFF\xD0\x55"s), ""},
      {before(interval(2), "\xFF\xD0\0\xFF\xD1\xFF\xD2"s), ""},
      {before(interval(15), "\xFF\xD0\0\xFF\xD1\xFF\xD2"s), ""},
      {before(interval(15), "\xFF\xD0\0\xFF\xD1\xFF\xD2\xFF\xD3"s), "marker 0xD3, where"},
      {Progressive(1, {{"\x09", 0, 0, 0, 0}}), "scan 1 names a component that the frame lacks"},
  };
  constexpr PictureFormat kJpeg[] = {PictureFormat::Jpeg};
  for (const auto& [file, refusal] : cases) {
    const PictureCheck check = CheckPicture(AsBytes(file), kJpeg, 64);
    EXPECT_EQ(check.outcome, refusal.empty() ? Outcome::Taken : Outcome::Unfinished) << refusal;
    EXPECT_THAT(check.refusal, testing::StartsWith(refusal));
  }
  const std::string unknown = Progressive(1, {{"\x09", 0, 0, 0, 0}});
  EXPECT_EQ(LoadPicture(AsBytes(unknown), kJpeg, 64).refusal, "scan 1 names a component that the frame lacks");
}

// A scan's header is read no further than its length and the frame allow, and not past one that the decoder refuses
// (bench/picture_check_bench holds the cost of scans of no component to that of a scan's data): the check takes the
// picture, and the decoder gives its own reason.
TEST(PictureCheck, AScanHeaderOfNoComponentIsLeftToTheDecoder) {
  std::string empty("\xFF\xD8\xFF\xC0\0\x0B\x08\0\x10\0\x10\x01\x01\x11\0", 15);
  for (int scan = 0; scan < 1000; ++scan) empty.append("\xFF\xDA\0\x02", 4);
  empty.append("\xFF\xD9");
  constexpr PictureFormat kJpeg[] = {PictureFormat::Jpeg};
  EXPECT_EQ(CheckPicture(AsBytes(empty), kJpeg, 16).outcome, Outcome::Taken);
  EXPECT_EQ(LoadPicture(AsBytes(empty), kJpeg, 16).refusal, "bad SOS component count");
}

// A GIF of a screen of 8 x 8 (or `screen` a side) in two colours, a graphic control and a comment before its frame,
// whose codes are those given, of 2-bit roots: 4 clears the table, 5 ends the codes, and 6 on are the table's strings.
std::string Gif(uint16_t width, uint16_t height, const std::vector<uint16_t>& codes, char frameFlags = 0,
                char screen = 8) {
  std::string file("GIF89a\x08\0\x08\0\x80\0\0\0\0\0\xFF\xFF\xFF", 19);
  file[6] = file[8] = screen;
  file += std::string("\x21\xF9\4\0\0\0\0\0\x21\xFE\3abc\0\x2C\0\0\0\0", 20);
  file += {static_cast<char>(width), 0, static_cast<char>(height), 0, frameFlags, 2};
  std::string data;
  uint32_t pending = 0, held = 0, codeBits = 3, next = 6;
  bool previous = false;
  for (const uint16_t code : codes) {
    pending |= uint32_t{code} << held;
    for (held += codeBits; held >= 8; held -= 8, pending >>= 8) data += static_cast<char>(pending);
    if (code == 4) {
      codeBits = 3, next = 6, previous = false;
      continue;
    }
    next += previous ? 1 : 0;
    previous = true;
    if ((next & ((1u << codeBits) - 1)) == 0 && next < 4096) ++codeBits;
  }
  if (held > 0) data += static_cast<char>(pending);
  for (size_t at = 0; at < data.size(); at += 255) {
    const std::string block = data.substr(at, 255);
    file += static_cast<char>(block.size()) + block;
  }
  return file + std::string("\0;", 2);
}

// The decoder reads a GIF's first frame and draws each code's string, and past the frame's end walks it all the same
// to draw nothing: a code that begins past the frame is refused, by the string lengths of the decoder's table (a code
// that is the next free one, a clear, a frame of no width), and the frame's last code may run past its end.
TEST(PictureCheck, AGifWhoseCodesDrawPastItsFrameIsRefused) {
  const std::vector<uint16_t> three{4, 0, 0, 6, 5};              // 1, 1, then 2 pixels, the last new in the table
  const std::vector<uint16_t> grown{4, 1, 6, 7, 8, 9, 4, 0, 5};  // 1 + 2 + 3 + 4 + 5 (at 4 bits), 1 after a clear
  constexpr PictureFormat kGif[] = {PictureFormat::Gif};
  const std::tuple<std::string, std::string, Outcome> cases[] = {
      {"four, as its strings", Gif(2, 2, three), Outcome::Taken},
      {"three, the last code running past", Gif(3, 1, three), Outcome::Taken},
      {"two", Gif(2, 1, three), Outcome::Overdrawn},
      {"sixteen, interlaced", Gif(4, 4, grown, '\x40'), Outcome::Taken},
      {"fifteen", Gif(3, 5, grown), Outcome::Overdrawn},
      {"none, of a frame of no width", Gif(0, 4, three), Outcome::Overdrawn},
      {"none, of codes ended at once", Gif(0, 4, {4, 5}), Outcome::Taken},
  };
  for (const auto& [what, file, outcome] : cases) {
    const PictureCheck check = CheckPicture(AsBytes(file), kGif, 64);
    EXPECT_EQ(check.outcome, outcome) << what;
    if (outcome == Outcome::Overdrawn) {
      EXPECT_THAT(check.refusal, testing::StartsWith("codes past the end of its first frame of ")) << what;
    }
    const LoadedPicture loaded = LoadPicture(AsBytes(file), kGif, 64);
    EXPECT_EQ(loaded.pixels != nullptr, outcome == Outcome::Taken) << what << ": " << loaded.refusal;
  }
}

// A damaged header is refused from the header alone, with the decoder's reason when its reading of the header gives
// one: a GIF of no sides whose codes, each of the longest string so far, would hold the decoder for seconds is
// refused at once.
TEST(PictureCheck, ADamagedHeaderIsRefusedWithoutADecode) {
  std::vector<uint16_t> longest;
  for (int table = 0; table < 128; ++table) {
    longest.insert(longest.end(), {4, 0});
    for (uint16_t code = 6; code < 4096; ++code) longest.push_back(code);
  }
  longest.push_back(5);
  constexpr PictureFormat kGif[] = {PictureFormat::Gif};
  const std::string file = Gif(0, 0, longest, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  const LoadedPicture loaded = LoadPicture(AsBytes(file), kGif, 64);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(loaded.outcome, Outcome::Damaged);
  EXPECT_EQ(loaded.refusal, "a damaged header");
  // Of sides of 8, the same codes past its frame are refused by the check.
  EXPECT_EQ(CheckPicture(AsBytes(Gif(8, 8, longest)), kGif, 64).outcome, Outcome::Overdrawn);
}

// A PNG of 8-bit samples, grey (colour type 0) or RGBA (6), of the data given.
std::string Png(uint32_t width, uint32_t height, char colour, std::string_view data) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  const auto chunk = [&](std::string_view type, std::string_view body) {
    std::string framed(4, '\0');
    StoreBig(framed.data(), static_cast<uint32_t>(body.size()));
    framed.append(type).append(body);
    std::string crc(4, '\0');
    StoreBig(crc.data(), Crc32(AsBytes(std::string_view(framed).substr(4))));
    png += framed + crc;
  };
  std::string header(13, '\0');
  StoreBig(&header[0], width);
  StoreBig(&header[4], height);
  header[8] = 8;
  header[9] = colour;
  chunk("IHDR", header);
  chunk("IDAT", data);
  chunk("IEND", "");
  return png;
}

// A grey PNG of `width` x `height` whose data holds `count` of the block (its bits, from the first), then the stored
// block of its rows.
std::string PngAfterBlocks(const std::vector<bool>& block, size_t count, uint16_t height = 1, uint16_t width = 1) {
  std::string data("\x78\x01", 2);
  size_t used = 8;
  const auto put = [&](bool bit) {
    if (used == 8) data += '\0', used = 0;
    data.back() = static_cast<char>(data.back() | bit << used++);
  };
  // Eight blocks end on a byte.
  for (size_t i = 0; i < 8 * (count >= 8); ++i) std::ranges::for_each(block, put);
  const std::string eight = data.substr(2);
  for (size_t i = 1; i < count / 8; ++i) data += eight;
  for (size_t i = 0; i < count % 8; ++i) std::ranges::for_each(block, put);
  for (const bool bit : {true, false, false}) put(bit);  // the last block, stored
  const auto bytes = static_cast<uint16_t>((width + 1) * height);
  std::string stored(4, '\0');
  StoreLittle(&stored[0], bytes);
  StoreLittle(&stored[2], static_cast<uint16_t>(~bytes));
  for (uint16_t row = 0; row < height; ++row) stored += '\0' + std::string(width, '\x80');
  return Png(width, height, 0, data + stored);
}

// Blocks of deflate cost the decoder what their bits do: empty blocks of fixed codes, 10 bits each, are taken at
// once, alone or each after a block of codes of its own, and blocks of codes of their own, each of which costs as much
// to build as some hundreds of bytes of data, are refused past 16, one a row and one for every 8 bytes of data.
TEST(PictureCheck, APngsDeflateBlocksCostTheDecoderLittle) {
  // Not the last, of fixed codes, the end of the block.
  const std::vector<bool> fixed{false, true, false, false, false, false, false, false, false, false};
  // Not the last, of its own codes: 257 lengths and a distance, of code lengths for 18, 0 and 8 (1, 2 and 2 bits);
  // 138 and 118 zeros, 8 for the end of the block and 0 for the distance; then the end of the block.
  std::vector<bool> dynamic{false, false, true};
  const auto put = [&](uint32_t value, int count, bool highFirst = false) {
    for (int i = 0; i < count; ++i) dynamic.push_back((value >> (highFirst ? count - 1 - i : i) & 1) != 0);
  };
  put(0, 5), put(0, 5), put(1, 4);
  for (const uint32_t length : {0, 0, 1, 2, 2}) put(length, 3);
  put(0, 1, true), put(127, 7), put(0, 1, true), put(107, 7), put(3, 2, true), put(2, 2, true), put(0, 8, true);
  constexpr PictureFormat kPng[] = {PictureFormat::Png};
  const std::string emptyFixed = PngAfterBlocks(fixed, (size_t{8} << 20) / 10);  // 1 MiB
  const auto start = std::chrono::steady_clock::now();
  const LoadedPicture afterFixed = LoadPicture(AsBytes(emptyFixed), kPng, 64);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(afterFixed.pixels) << afterFixed.refusal;
  std::vector<bool> thenFixed = dynamic;
  thenFixed.insert(thenFixed.end(), fixed.begin(), fixed.end());
  const std::tuple<std::string, std::vector<bool>, size_t, uint16_t, uint16_t> cases[] = {
      {"a row", dynamic, 17, 1, 1},
      {"a row, each block followed by an empty fixed one", thenFixed, 17, 1, 1},
      {"64 rows", dynamic, 16 + 64 + 16, 64, 1},  // their 128 bytes
      {"a row of 1269 bytes", dynamic, 16 + 1 + 158, 1, 1269},
  };
  for (const auto& [what, block, most, height, width] : cases) {
    EXPECT_TRUE(LoadPicture(AsBytes(PngAfterBlocks(block, most, height, width)), kPng, 2048).pixels) << what;
    EXPECT_EQ(LoadPicture(AsBytes(PngAfterBlocks(block, most + 1, height, width)), kPng, 2048).refusal,
              "too many deflate blocks")
        << what;
  }
}

// zlib's settings for a picture: its level, memory level, window bits and strategy, and the flush after each row, or
// after every so many bytes of the data where `every` is set.
struct ZlibSettings {
  int level = Z_DEFAULT_COMPRESSION, memory = 8, window = 15, strategy = Z_DEFAULT_STRATEGY, flush = Z_NO_FLUSH;
  size_t every = 0;
};

// The PNG that zlib makes of 8-bit pixels of 1 (grey) or 4 (RGBA) channels, each row filtered by its left neighbour.
std::string ZlibPng(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint32_t channels,
                    const ZlibSettings& settings) {
  std::string rows;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* samples = &pixels[size_t{y} * width * channels];
    rows += '\1';
    for (uint32_t x = 0; x < width * channels; ++x) {
      rows += static_cast<char>(samples[x] - (x >= channels ? samples[x - channels] : 0));
    }
  }
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, settings.level, Z_DEFLATED, settings.window, settings.memory, settings.strategy),
            Z_OK);
  const size_t piece = settings.every != 0 ? settings.every : width * channels + 1;
  std::string data;
  std::vector<Bytef> out(1 << 16);
  for (size_t at = 0; at < rows.size(); at += piece) {
    stream.next_in = reinterpret_cast<Bytef*>(rows.data() + at);
    stream.avail_in = static_cast<uInt>(std::min(piece, rows.size() - at));
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, at + piece >= rows.size() ? Z_FINISH : settings.flush);
      data.append(reinterpret_cast<char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0 || stream.avail_in != 0);
  }
  deflateEnd(&stream);
  return Png(width, height, channels == 4 ? 6 : 0, data);
}

// Pixels and their channels, 1 or 4.
struct Pixels {
  uint32_t width, height, channels;
  std::vector<uint8_t> samples;
};

// Noise of black and white: rows that a block of codes of its own after each holds in some 20 bytes.
Pixels Speckles(uint32_t width, uint32_t height) {
  Pixels speckles{width, height, 1, std::vector<uint8_t>(size_t{width} * height)};
  uint32_t state = 1;
  for (uint8_t& sample : speckles.samples) sample = (state = state * 1103515245 + 12345) >> 30 & 1 ? 255 : 0;
  return speckles;
}

// Grey falling by 1 from each pixel to the next, whose filtered rows are 255 but for their first byte: a block of codes
// of its own for them costs less than fixed codes of 9 bits each from some 12 bytes on.
Pixels Ramp(uint32_t width, uint32_t height) {
  Pixels ramp{width, height, 1, std::vector<uint8_t>(size_t{width} * height)};
  for (size_t i = 0; i < ramp.samples.size(); ++i) ramp.samples[i] = static_cast<uint8_t>(255 - i % width);
  return ramp;
}

// A photo with alpha: gradients of each channel, grain, and an alpha that fades from corner to corner.
Pixels Photo(uint32_t width, uint32_t height) {
  Pixels photo{width, height, 4, std::vector<uint8_t>(size_t{width} * height * 4)};
  uint32_t state = 1;
  uint8_t* sample = photo.samples.data();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t grain = (state = state * 1103515245 + 12345) >> 16;
      *sample++ = static_cast<uint8_t>(x * 3 / 8 + y / 4 + (grain & 15));
      *sample++ = static_cast<uint8_t>(128 + (x / 16 + y / 2) % 96 + (grain >> 4 & 15));
      *sample++ = static_cast<uint8_t>(255 - y / 8 - x / 32 - (grain >> 8 & 15));
      *sample++ = static_cast<uint8_t>(255 - (x + y) * 200 / (width + height) - (grain >> 12 & 3));
    }
  }
  return photo;
}

// Whatever zlib's settings, each of its PNGs is taken with its pixels: none holds more blocks of codes of their own
// than the decoder takes. At its least memory zlib ends a block every 127 symbols, which for the Huffman-only strategy
// are 127 bytes of a photo; an encoder that flushes each row ends a block after it, in some 20 bytes of the stream for
// rows of 16 or 32 speckles; and one that flushes every few bytes ends one at each flush from some 12 bytes on. All
// were refused before as too many blocks, by a bound of one for every 128 bytes of data, and one a row for as many rows
// as 32 bytes of the stream each paid for.
TEST(PictureCheck, EveryPngOfZlibIsTaken) {
  struct Case {
    std::string what;
    const Pixels& pixels;
    ZlibSettings settings;
  };
  const Pixels speckles[] = {Speckles(16, 2048), Speckles(32, 2048)};
  const Pixels photo = Photo(256, 256), wide = Photo(8192, 64), ramp = Ramp(100, 64);
  std::vector<Case> cases;
  const std::pair<const char*, int> strategies[] = {{"default", Z_DEFAULT_STRATEGY},
                                                    {"filtered", Z_FILTERED},
                                                    {"Huffman-only", Z_HUFFMAN_ONLY},
                                                    {"RLE", Z_RLE},
                                                    {"fixed", Z_FIXED}};
  const std::pair<const char*, int> flushes[] = {{"", Z_NO_FLUSH},
                                                 {", a sync flush after each row", Z_SYNC_FLUSH},
                                                 {", a full flush after each row", Z_FULL_FLUSH},
                                                 {", a partial flush after each row", Z_PARTIAL_FLUSH},
                                                 {", a block ended after each row", Z_BLOCK}};
  const std::pair<const char*, int> everyFew[] = {
      {"a sync flush", Z_SYNC_FLUSH}, {"a partial flush", Z_PARTIAL_FLUSH}, {"a block ended", Z_BLOCK}};
  for (const auto& [strategy, code] : strategies) {
    for (const auto& [flush, flushCode] : flushes) {
      for (const Pixels& narrow : speckles) {
        const std::string what = std::to_string(narrow.width) + " speckles a row, ";
        cases.push_back({what + strategy + flush, narrow, {.strategy = code, .flush = flushCode}});
        cases.push_back({what + "at memory level 1, " + strategy + flush,
                         narrow,
                         {.memory = 1, .strategy = code, .flush = flushCode}});
      }
    }
    cases.push_back({std::string("a photo at memory level 1, ") + strategy, photo, {.memory = 1, .strategy = code}});
    // Flushed every few bytes, across the rows: each flush of more than some 12 bytes ends a block of its own codes.
    for (const size_t every : {11, 12, 16, 24, 32, 64, 96}) {
      for (const auto& [flush, flushCode] : everyFew) {
        const std::string what =
            std::string("a ramp at memory level 1, ") + strategy + ", " + flush + " every " + std::to_string(every);
        cases.push_back({what, ramp, {.memory = 1, .strategy = code, .flush = flushCode, .every = every}});
      }
    }
  }
  for (int level = 0; level <= 9; ++level)
    cases.push_back({"a photo at level " + std::to_string(level), photo, {level}});
  for (int memory = 1; memory <= 9; ++memory) {
    cases.push_back({"a photo at memory level " + std::to_string(memory) + ", Huffman-only",
                     photo,
                     {.memory = memory, .strategy = Z_HUFFMAN_ONLY}});
  }
  for (int window = 9; window <= 15; ++window) {
    cases.push_back({"a photo of window bits " + std::to_string(window) + ", at memory level 1",
                     photo,
                     {.level = 9, .memory = 1, .window = window}});
  }
  cases.push_back({"a wide photo at memory level 1, Huffman-only", wide, {.memory = 1, .strategy = Z_HUFFMAN_ONLY}});
#if !defined(__SANITIZE_ADDRESS__)
  // Some seconds under the sanitizers; the wide photo fails there as this would.
  const Pixels large = Photo(4096, 3072);
  cases.push_back({"a large photo at memory level 1, Huffman-only", large, {.memory = 1, .strategy = Z_HUFFMAN_ONLY}});
#endif
  constexpr PictureFormat kPng[] = {PictureFormat::Png};
  for (const Case& each : cases) {
    const Pixels& pixels = each.pixels;
    const std::string png = ZlibPng(pixels.samples, pixels.width, pixels.height, pixels.channels, each.settings);
    const LoadedPicture loaded = LoadPicture(AsBytes(png), kPng, 8192);
    EXPECT_TRUE(loaded.pixels) << each.what << ": " << loaded.refusal;
    if (!loaded.pixels) continue;
    const size_t count = size_t{pixels.width} * pixels.height;
    size_t wrong = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* sample = &pixels.samples[i * pixels.channels];
      const uint8_t expected[] = {sample[0], sample[pixels.channels == 4 ? 1 : 0], sample[pixels.channels == 4 ? 2 : 0],
                                  pixels.channels == 4 ? sample[3] : uint8_t{255}};
      wrong += std::memcmp(&loaded.pixels[i * 4], expected, 4) != 0;
    }
    EXPECT_EQ(wrong, 0u) << each.what;
  }
}

// A block's code lengths may run on from its literals and lengths to its distances, as zlib's never do: one run of the
// length before gives the last length code and both distances theirs, and the block is taken with its pixels.
TEST(PictureCheck, ABlocksCodeLengthsMayRunOnIntoItsDistances) {
  std::string data("\x78\x01", 2);
  size_t used = 8;
  const auto put = [&](uint32_t value, int count, bool highFirst = false) {
    for (int i = 0; i < count; ++i) {
      if (used == 8) data += '\0', used = 0;
      const uint32_t bit = value >> (highFirst ? count - 1 - i : i) & 1;
      data.back() = static_cast<char>(data.back() | bit << used++);
    }
  };
  // The last block, of its own codes: 258 literals and lengths and 2 distances, of code lengths for 16, 18 and 2 (of 2,
  // 1 and 2 bits: 11, 0 and 10), the 16 lengths of the code lengths' code up to 2's.
  put(1, 1), put(2, 2), put(1, 5), put(1, 5), put(12, 4);
  for (const uint32_t length : {2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}) put(length, 3);
  // 2 for 0 and 1, 138 and 116 zeros, 2 for the end of the block, and 3 more of it: 257, a length of 3, and both
  // distances.
  put(2, 2, true), put(2, 2, true), put(0, 1, true), put(127, 7), put(0, 1, true), put(105, 7), put(2, 2, true);
  put(3, 2, true), put(0, 2);
  // The row: no filter, then 1 and 0, and 3 more from 2 back; the end of the block.
  put(0, 2, true), put(1, 2, true), put(0, 2, true), put(3, 2, true), put(1, 2, true), put(2, 2, true);
  data += std::string("\0\x0F\0\x04", 4);  // the data's Adler-32
  constexpr PictureFormat kPng[] = {PictureFormat::Png};
  const LoadedPicture loaded = LoadPicture(AsBytes(Png(5, 1, 0, data)), kPng, 64);
  ASSERT_TRUE(loaded.pixels) << loaded.refusal;
  std::vector<uint8_t> grey;
  for (size_t i = 0; i < 5; ++i) grey.push_back(loaded.pixels[i * 4]);
  EXPECT_EQ(grey, (std::vector<uint8_t>{1, 0, 1, 0, 1}));
}

// A GIF without a frame is refused by the decoder without a word: the check's reason stands, and when the header
// was sound, a reason is given all the same.
TEST(PictureCheck, ALoadRefusedWithoutTheDecodersReasonSaysWhy) {
  constexpr PictureFormat kGif[] = {PictureFormat::Gif};
  const auto withoutFrame = [](char width) {
    return std::string("GIF89a\0\0\x02\0\x80\0\0\0\0\0\xFF\xFF\xFF;", 20).replace(6, 1, 1, width);
  };
  for (const auto& [width, outcome, refusal] :
       {std::tuple{'\0', Outcome::Damaged, "a damaged header"},
        std::tuple{'\2', Outcome::Taken, "data that the decoder could not read"}}) {
    const LoadedPicture loaded = LoadPicture(AsBytes(withoutFrame(width)), kGif, 1024);
    EXPECT_EQ(loaded.outcome, outcome);
    EXPECT_EQ(loaded.refusal, refusal);
    EXPECT_FALSE(loaded.pixels);
  }
}

// A palette BMP's colours lie between its headers and its pixels, 3 bytes each after the 12-byte header and 4 after the
// others: one whose pixels begin before a colour's room is refused, as one whose pixels begin right after the headers.
TEST(PictureCheck, APaletteBmpWithoutRoomForAColourIsRefused) {
  constexpr PictureFormat kBmp[] = {PictureFormat::Bmp};
  for (const auto& [file, headers] :
       {std::pair{"palette-8-core.bmp", 14 + 12}, std::pair{"palette-8-info.bmp", 14 + 40}}) {
    std::string bytes = test::ReadFile(test::SourceFolder() / "tests/support/pictures" / file);
    ASSERT_FALSE(bytes.empty()) << file;
    for (const int offset : {headers - 4, headers, headers + 2}) {
      StoreLittle(&bytes[10], static_cast<uint32_t>(offset));
      const LoadedPicture loaded = LoadPicture(AsBytes(bytes), kBmp, 1024);
      EXPECT_FALSE(loaded.pixels) << file << " of its pixels at " << offset;
      EXPECT_EQ(loaded.refusal, "invalid") << file << " of its pixels at " << offset;
    }
  }
}

// Memory given to the decoder starts as 0 wherever it was before, and so do a grown block's new bytes.
TEST(PictureCheck, TheDecodersMemoryStartsZeroed) {
  constexpr size_t kSmall = 100, kLarge = 64 << 10;
  for (const size_t size : {kSmall, kLarge}) std::fill_n(std::make_unique<uint8_t[]>(size).get(), size, 0xA5);
  const auto zero = [](const void* block, size_t from, size_t to) {
    return std::all_of(static_cast<const uint8_t*>(block) + from, static_cast<const uint8_t*>(block) + to,
                       [](uint8_t byte) { return byte == 0; });
  };
  void* block = PictureAllocate(kSmall);
  ASSERT_TRUE(block);
  EXPECT_TRUE(zero(block, 0, kSmall));
  std::fill_n(static_cast<uint8_t*>(block), kSmall, 0xFF);
  block = PictureReallocate(block, kLarge);
  ASSERT_TRUE(block);
  EXPECT_EQ(static_cast<uint8_t*>(block)[kSmall - 1], 0xFF);
  EXPECT_TRUE(zero(block, kSmall, kLarge));
  PictureFree(block);
}

bool Taken(ByteSpan bytes) { return CheckPicture(bytes, kPhotos, 8192).picture.has_value(); }

CORRUPTION_ROW(PictureCheckLossless, AsBytes(Lossless(2, 1)), Taken)
CORRUPTION_ROW(PictureCheckLossy, AsBytes(Lossy(4, 2)), Taken)
CORRUPTION_ROW(PictureCheckExtended, AsBytes(Extended(3, 5)), Taken)
CORRUPTION_ROW(PictureCheckHeic, AsBytes(FileType("mif1heic")), Taken)

}  // namespace
}  // namespace base
