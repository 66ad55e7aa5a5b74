# Run by sl2_embed: writes OUTPUT, which defines NAMESPACE::CONSTANT as the bytes of INPUT.
file(SIZE "${INPUT}" size)
file(READ "${INPUT}" bytes HEX)
string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${bytes}")
file(WRITE "${OUTPUT}" "#include <string_view>
namespace ${NAMESPACE} {
alignas(8) static constexpr char kBytes[] = \"${bytes}\";
extern const std::string_view ${CONSTANT}{kBytes, ${size}};
}
")
