void main() { gl_FragDepth = fill.x; }
