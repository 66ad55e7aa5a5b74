// The CAS header uses these two, which the portability header's GLSL side lacks.
#define outAF1 out AF1
#define A_MAYBE_UNUSED

AF3 CasLoad(ASU2 p) { return LoadClamped(p).rgb; }
void CasInput(inout AF1 r, inout AF1 g, inout AF1 b) {}
