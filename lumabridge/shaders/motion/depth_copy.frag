layout(location = 0) out float out_depth;

void main() { out_depth = ProjectionDepth(); }
