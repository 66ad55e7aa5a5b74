#include "tests/support/zip_writer.h"

#include "base/crc32.h"

namespace test {
namespace {

template <typename... Fields>
std::string Little(Fields... fields) {
  base::Bytes bytes;
  (base::AppendLittle(bytes, fields), ...);
  return std::string(base::AsText(bytes));
}

}  // namespace

std::string MakeZip(const ZipFiles& files) {
  using u16 = uint16_t;
  using u32 = uint32_t;
  std::string entries, directory;
  for (const auto& [name, contents] : files) {
    // Version, flags, method, time and date, CRC, both sizes, and the lengths of the name and the extra field.
    const std::string common = Little(u16{20}, u16{0}, u16{0}, u32{0}, base::Crc32(base::AsBytes(contents)),
                                      u32(contents.size()), u32(contents.size()), u16(name.size()), u16{0});
    directory +=
        "PK\1\2" + Little(u16{20}) + common + Little(u16{0}, u16{0}, u16{0}, u32{0}, u32(entries.size())) + name;
    entries += "PK\3\4" + common + name + contents;
  }
  const auto count = u16(files.size());
  return entries + directory + "PK\5\6" +
         Little(u16{0}, u16{0}, count, count, u32(directory.size()), u32(entries.size()), u16{0});
}

}  // namespace test
