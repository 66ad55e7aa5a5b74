#define FSR_RCAS_F 1

AF4 FsrRcasLoadF(ASU2 p) { return LoadClamped(p); }
void FsrRcasInputF(inout AF1 r, inout AF1 g, inout AF1 b) {}
