#include "platform/desktop/image_codec.h"

#include <objbase.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

#include "base/picture_check.h"

namespace platform {
namespace {

using Microsoft::WRL::ComPtr;

constexpr base::PictureFormat kPictureFormats[] = {base::PictureFormat::Png,  base::PictureFormat::Jpeg,
                                                   base::PictureFormat::Bmp,  base::PictureFormat::Gif,
                                                   base::PictureFormat::WebP, base::PictureFormat::Heic};

constexpr UINT kBytesPerPixel = 4;
// WICBitmapInterpolationModeHighQualityCubic, which came with Windows 10 and which MinGW does not name.
constexpr auto kHighQualityCubic = static_cast<WICBitmapInterpolationMode>(4);

// COM and the imaging factory, for one call. It must outlive every interface made from it.
class Imaging {
 public:
  // On a thread that already has another model the initialisation fails, and that model serves as well.
  Imaging() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory_));
  }
  ~Imaging() {
    factory_.Reset();
    if (initialized_) CoUninitialize();
  }
  Imaging(const Imaging&) = delete;
  Imaging& operator=(const Imaging&) = delete;

  explicit operator bool() const { return factory_.Get() != nullptr; }
  IWICImagingFactory* operator->() const { return factory_.Get(); }

 private:
  bool initialized_;
  ComPtr<IWICImagingFactory> factory_;
};

struct Frame {
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> source;
  ComPtr<IWICBitmapSource> pixels;  // the source, or its pixels held with a full palette
  UINT width = 0, height = 0;
};

// The bits of an index, for an indexed format; else 0.
UINT IndexBits(const WICPixelFormatGUID& format) {
  if (format == GUID_WICPixelFormat1bppIndexed) return 1;
  if (format == GUID_WICPixelFormat2bppIndexed) return 2;
  if (format == GUID_WICPixelFormat4bppIndexed) return 4;
  return format == GUID_WICPixelFormat8bppIndexed ? 8 : 0;
}

// Pixels of a PNG, a BMP or a GIF may name colours past the end of its palette, which the Imaging Component's
// conversion then reads from memory that nothing wrote. An indexed frame's pixels are held with its palette filled out
// with transparent black to every colour that an index can name.
ComPtr<IWICBitmapSource> WithFullPalette(const Imaging& imaging, IWICBitmapFrameDecode* source) {
  WICPixelFormatGUID format{};
  if (FAILED(source->GetPixelFormat(&format))) return nullptr;
  const UINT bits = IndexBits(format);
  if (bits == 0) return source;
  std::array<WICColor, 256> colors{};
  UINT count = 0;
  ComPtr<IWICPalette> palette;
  ComPtr<IWICBitmap> bitmap;
  if (FAILED(imaging->CreatePalette(&palette)) || FAILED(source->CopyPalette(palette.Get())) ||
      FAILED(palette->GetColors(static_cast<UINT>(colors.size()), colors.data(), &count)) ||
      FAILED(palette->InitializeCustom(colors.data(), 1u << bits)) ||
      FAILED(imaging->CreateBitmapFromSource(source, WICBitmapCacheOnLoad, &bitmap)) ||
      FAILED(bitmap->SetPalette(palette.Get()))) {
    return nullptr;
  }
  return bitmap;
}

// The Imaging Component's decoder of each format that the check takes.
const GUID& ContainerOf(base::PictureFormat format) {
  switch (format) {
    case base::PictureFormat::Png: return GUID_ContainerFormatPng;
    case base::PictureFormat::Jpeg: return GUID_ContainerFormatJpeg;
    case base::PictureFormat::Bmp: return GUID_ContainerFormatBmp;
    case base::PictureFormat::Gif: return GUID_ContainerFormatGif;
    case base::PictureFormat::WebP: return GUID_ContainerFormatWebp;
    case base::PictureFormat::Heic: return GUID_ContainerFormatHeif;
    case base::PictureFormat::Tga: break;
  }
  static constexpr GUID kNone{};
  return kNone;
}

// The header is checked before the Imaging Component sees the bytes: a frame too large, or one that its bytes cannot
// hold, is refused before a pixel of it is asked for. The decoder that the component then chooses must be the one of
// the format checked, and its frame no larger than the header declared; a HEIC declares no size that the check reads,
// and its frame is then held to `maxSide`.
std::optional<Frame> FirstFrame(const Imaging& imaging, std::span<const std::uint8_t> bytes, int maxSide,
                                std::string* refusal) {
  const base::PictureCheck check = base::CheckPicture(bytes, kPictureFormats, static_cast<std::uint32_t>(maxSide));
  const auto refuse = [refusal](std::string reason) {
    if (refusal) *refusal = std::move(reason);
    return std::nullopt;
  };
  if (!check.picture) return refuse(check.refusal);
  Frame frame;
  GUID container{};
  if (!imaging || bytes.size() > std::numeric_limits<DWORD>::max() || FAILED(imaging->CreateStream(&frame.stream)) ||
      FAILED(frame.stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) ||
      FAILED(imaging->CreateDecoderFromStream(frame.stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              &frame.decoder))) {
    return refuse("no decoder of the Imaging Component reads it");
  }
  if (FAILED(frame.decoder->GetContainerFormat(&container)) || container != ContainerOf(check.picture->format) ||
      FAILED(frame.decoder->GetFrame(0, &frame.source)) || FAILED(frame.source->GetSize(&frame.width, &frame.height))) {
    return refuse("no frame of its format");
  }
  const bool sized = check.picture->width != 0;
  const auto longest = static_cast<UINT>(maxSide);
  const UINT widest = sized ? check.picture->width : longest, tallest = sized ? check.picture->height : longest;
  if (frame.width == 0 || frame.height == 0 || frame.width > widest || frame.height > tallest) {
    return refuse(std::to_string(frame.width) + "x" + std::to_string(frame.height) + " pixels, where " +
                  (sized ? "the header declares " + std::to_string(widest) + "x" + std::to_string(tallest)
                         : "a side may be 1 to " + std::to_string(maxSide)));
  }
  frame.pixels = WithFullPalette(imaging, frame.source.Get());
  if (!frame.pixels) return refuse("an indexed frame whose palette could not be read");
  return frame;
}

std::optional<RgbaImage> CopyAsRgba(IWICBitmapSource* source, UINT width, UINT height) {
  RgbaImage image{std::vector<std::uint8_t>(std::size_t{width} * height * kBytesPerPixel), static_cast<int>(width),
                  static_cast<int>(height)};
  ComPtr<IWICBitmapSource> converted;
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppRGBA, source, &converted)) ||
      FAILED(converted->CopyPixels(nullptr, width * kBytesPerPixel, static_cast<UINT>(image.pixels.size()),
                                   image.pixels.data()))) {
    return std::nullopt;
  }
  return image;
}

bool WritePngTo(const Imaging& imaging, IStream* stream, const RgbaImage& image) {
  std::vector<std::uint8_t> bgra = image.pixels;
  for (std::size_t i = 0; i + kBytesPerPixel <= bgra.size(); i += kBytesPerPixel) std::swap(bgra[i], bgra[i + 2]);

  const auto width = static_cast<UINT>(image.width), height = static_cast<UINT>(image.height);
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  return SUCCEEDED(imaging->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
         SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
         SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
         SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
         format == GUID_WICPixelFormat32bppBGRA &&
         SUCCEEDED(frame->WritePixels(height, width * kBytesPerPixel, static_cast<UINT>(bgra.size()), bgra.data())) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

}  // namespace

std::optional<RgbaImage> DecodePicture(std::span<const std::uint8_t> bytes, int maxSide, std::string* refusal) {
  const Imaging imaging;
  const auto frame = FirstFrame(imaging, bytes, maxSide, refusal);
  if (!frame) return std::nullopt;
  return CopyAsRgba(frame->pixels.Get(), frame->width, frame->height);
}

std::optional<RgbaImage> DecodePictureSquare(std::span<const std::uint8_t> bytes, int side, int maxSide,
                                             std::string* refusal) {
  const Imaging imaging;
  const auto frame = FirstFrame(imaging, bytes, maxSide, refusal);
  if (!frame) return std::nullopt;

  const auto width = static_cast<INT>(frame->width), height = static_cast<INT>(frame->height);
  const INT shorter = std::min(width, height);
  const WICRect square{(width - shorter) / 2, (height - shorter) / 2, shorter, shorter};
  const auto size = static_cast<UINT>(side);
  ComPtr<IWICBitmapClipper> clipper;
  ComPtr<IWICBitmapScaler> scaler;
  if (FAILED(imaging->CreateBitmapClipper(&clipper)) || FAILED(clipper->Initialize(frame->pixels.Get(), &square)) ||
      FAILED(imaging->CreateBitmapScaler(&scaler)) ||
      FAILED(scaler->Initialize(clipper.Get(), size, size, kHighQualityCubic))) {
    return std::nullopt;
  }
  return CopyAsRgba(scaler.Get(), size, size);
}

std::optional<std::vector<std::uint8_t>> EncodePng(const RgbaImage& image) {
  const Imaging imaging;
  ComPtr<IStream> stream;
  STATSTG written;
  if (!imaging || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !WritePngTo(imaging, stream.Get(), image) ||
      FAILED(stream->Stat(&written, STATFLAG_NONAME)) || FAILED(stream->Seek({}, STREAM_SEEK_SET, nullptr))) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes(written.cbSize.QuadPart);
  if (stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr) != S_OK) return std::nullopt;
  return bytes;
}

}  // namespace platform
