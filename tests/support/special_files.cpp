// Making device nodes, FIFOs, sockets, folders and links in a test folder.
#include "tests/support/special_files.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace test_support {

namespace {

void make_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // The socket file stays when the descriptor is closed.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  if (bound != 0) throw std::runtime_error("bind failed: " + path);
}

std::string type_of(mode_t mode) {
  if (S_ISREG(mode)) return "file";
  if (S_ISDIR(mode)) return "folder";
  if (S_ISFIFO(mode)) return "fifo";
  if (S_ISCHR(mode)) return "chr";
  if (S_ISBLK(mode)) return "blk";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISLNK(mode)) return "link";
  return "other";
}

std::string state_of(const std::string& path, bool follow) {
  struct stat status {};
  if ((follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
    return "absent";
  std::string state = type_of(status.st_mode) + " mode=" + std::to_string(status.st_mode & 07777);
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
    state += " rdev=" + std::to_string(major(status.st_rdev)) + ":" +
             std::to_string(minor(status.st_rdev));
  if (S_ISREG(status.st_mode)) state += " content=" + read_file(path);
  if (S_ISDIR(status.st_mode)) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) state += " " + name;
  }
  if (S_ISLNK(status.st_mode))
    state +=
        " -> " + std::filesystem::read_symlink(path).string() + " (" + state_of(path, true) + ")";
  return state;
}

}  // namespace

special_targets make_special_targets(const std::string& folder) {
  special_targets made;
  const auto at = [&](const char* name) { return folder + "/" + name; };
  made.devices_made = ::mknod(at("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (::mkfifo(at("fifo").c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed");
  make_socket(at("socket"));
  std::filesystem::create_directory(at("folder"));
  write_file(at("folder/inside"), "kept");

  const struct {
    const char* name;
    const char* description;
  } kinds[] = {{"device", "a device"},
               {"fifo", "a FIFO (named pipe)"},
               {"socket", "a socket"},
               {"folder", "a folder"}};
  for (const auto& kind : kinds) {
    if (!made.devices_made && std::strcmp(kind.name, "device") == 0) continue;
    const std::string link = std::string("link-to-") + kind.name;
    std::filesystem::create_symlink(kind.name, at(link.c_str()));
    made.targets.push_back({kind.name, kind.description});
    made.targets.push_back({link, std::string("a symbolic link to ") + kind.description});
  }
  std::filesystem::create_symlink("nowhere/none", at("dangling"));
  made.targets.push_back({"dangling", "a symbolic link to nothing"});
  return made;
}

std::string path_state(const std::string& path) { return state_of(path, false); }

}  // namespace test_support
