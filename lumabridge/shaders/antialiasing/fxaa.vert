void main() {
  FullScreen();
}
