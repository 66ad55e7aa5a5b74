// Writes the stand-in's game data into the folder that its argument names.

#include <cstdio>
#include <cstdlib>

#include "base/whole_file.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "standin/guest/data/game_data.h"

// Names such as gen/main_xbox.hdr hold folders, so the parent is made before each file. Either
// step's failure ends up in the one status, is reported with the file's name and stops the run;
// files already written stay.
int main() {
  // The list holds no program name, so arguments[0] is the folder.
  const std::vector<std::string> arguments = platform::Arguments();
  if (arguments.size() != 1) {
    std::fputs("usage: make_standin_game FOLDER\n", stderr);
    return EXIT_FAILURE;
  }
  for (const auto& [name, contents] : guest::BuildGameData()) {
    const std::filesystem::path path = platform::ToPath(arguments[0]) / platform::ToPath(name);
    platform::Status status = platform::CreateFolders(path.parent_path());
    if (status) status = base::WriteWholeFile(path, contents);
    if (!status) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), status.Message().c_str());
      return EXIT_FAILURE;
    }
  }
  return EXIT_SUCCESS;
}
