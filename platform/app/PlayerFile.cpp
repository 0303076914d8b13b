/*
 * Finds, reads, sets aside and replaces a player's files, turning away what is not a regular file
 * of bounded size. read_player_file returns one PlayerFile whose kind tells how far it got and
 * whose path has the links followed. That path is the one to hand to keep_aside and
 * write_player_file: unlink and rename act on the name they are given, so a link passed to them
 * would itself be removed or replaced, not its target. The calls share no state.
 */
#include "app/PlayerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace horde {

namespace {

// /proc and /sys entries call themselves regular files of size 0, and read as anything but.
bool on_kernel_filesystem(const std::filesystem::path& file) {
#if defined(__linux__)
  struct statfs fs;
  if (::statfs(file.c_str(), &fs) != 0) return false;
  return fs.f_type == 0x9fa0 /* proc */ || fs.f_type == 0x62656572 /* sysfs */;
#else
  (void)file;
  return false;
#endif
}

}  // namespace

PlayerFile read_player_file(const std::filesystem::path& file, std::uintmax_t max_bytes) {
  PlayerFile r;
  r.path = file;
  std::error_code ec;
  // A link (dotfiles kept elsewhere) is followed: its target is the file, and stays a link.
  for (int hops = 0; hops < 40 && std::filesystem::is_symlink(r.path, ec); ++hops) {
    const auto target = std::filesystem::read_symlink(r.path, ec);
    if (ec) break;
    // A relative target counts from the link's own folder: /data/a/x.json pointing to ../b/y.json
    // becomes /data/b/y.json.
    r.path = (target.is_absolute() ? target : r.path.parent_path() / target).lexically_normal();
  }
  // A ring of links leaves the loop after 40 hops with r.path still a link; status() then fails on
  // it, and it is reported as NotAFile.
  const auto status = std::filesystem::status(r.path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    r.kind = PlayerFile::Kind::NotAFile;
    r.why = "cannot be looked at (" + ec.message() + ")";
    return r;
  }
  if (!std::filesystem::exists(status)) return r;  // a link to a file yet to be: made there
  // This kind stands until a later step sets another, so the refusals below need only give their
  // reason.
  r.kind = PlayerFile::Kind::NotAFile;
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      break;
    case std::filesystem::file_type::directory:
      r.why = "is a folder, not a file";
      return r;
    case std::filesystem::file_type::fifo:
      r.why = "is a FIFO, not a file";
      return r;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
      r.why = "is a device, not a file";
      return r;
    default:
      r.why = "is not a regular file";
      return r;
  }
  if (on_kernel_filesystem(r.path)) {
    r.why = "is a kernel entry, not a file";
    return r;
  }
  const auto size = std::filesystem::file_size(r.path, ec);
  if (ec) {
    r.kind = PlayerFile::Kind::Unreadable;
    r.why = "cannot be read (" + ec.message() + ")";
    return r;
  }
  // Checked before the buffer is made, so a huge file costs no memory.
  if (size > max_bytes) {
    r.kind = PlayerFile::Kind::TooLarge;
    r.why = "is " + std::to_string(size) + " bytes, more than " + std::to_string(max_bytes);
    return r;
  }
  std::ifstream in(r.path, std::ios::binary);
  // Reads exactly the size seen above: a file cut shorter meanwhile gives a short gcount and is
  // Unreadable, not half a text. An empty file is Text with an empty string.
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
    r.kind = PlayerFile::Kind::Unreadable;
    r.why = "cannot be read";
    return r;
  }
  r.kind = PlayerFile::Kind::Text;
  r.text = std::move(text);
  return r;
}

std::filesystem::path keep_aside(const std::filesystem::path& file) {
  for (int n = 1; n <= 99; ++n) {
    std::string name = file.string() + ".bad";
    if (n > 1) name += '.' + std::to_string(n);
    const std::filesystem::path aside(name);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    if (::link(file.c_str(), aside.c_str()) == 0) {  // never replaces: fails if taken meanwhile
      ::unlink(file.c_str());
      return aside;
    }
    // EEXIST means the name was taken since the look above, so the next number is tried. Other
    // errors end the search and the file stays where it was.
    if (errno != EEXIST) break;
  }
  return {};
}

bool write_player_file(const std::filesystem::path& file, const std::string& text, std::string& error) {
  std::error_code ec;
  // Its error is passed over: without the folder the open below fails and reports, and a bare file
  // name needs no folder.
  std::filesystem::create_directories(file.parent_path(), ec);
  const auto temporary = std::filesystem::path(file.string() + ".new");
  ::unlink(temporary.c_str());  // a stale one from a crash; O_EXCL below never follows a link
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + temporary.string() + ": " + std::strerror(errno);
    return false;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // The data must be on the disk before the rename, or a crash could leave the final name on a
  // partial file.
  const bool flushed = written == text.size() && ::fsync(fd) == 0;
  // close() may change errno, so the one from write or fsync is saved first.
  const int saved_errno = errno;
  const bool closed = ::close(fd) == 0;
  if (!flushed || !closed) {
    ::unlink(temporary.c_str());
    error = "cannot write " + temporary.string() + ": " + std::strerror(flushed ? errno : saved_errno);
    return false;
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    error = "cannot replace " + file.string() + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace horde
