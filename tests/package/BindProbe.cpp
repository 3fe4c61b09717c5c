// A library that tries, as soon as it is loaded, to bind UDP port 53 and
// notes the outcome: proof that code a user slips into the program (through
// GTK_MODULES or QT_PLUGIN_PATH) gains no privilege from it. It is also a Qt
// style plug-in, so that Qt loads it from a plug-in folder.
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtWidgets/QStylePlugin>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPrivilegedPort = 53;

__attribute__((constructor)) void TryToBindPort53() {
  const char* report = std::getenv("BIND_PROBE_REPORT");
  if (report == nullptr) return;
  Dl_info self{};
  dladdr(reinterpret_cast<void*>(&TryToBindPort53), &self);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kPrivilegedPort);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const int error = errno;
  if (FILE* file = std::fopen(report, "a")) {
    std::fprintf(file, "%s: port %d %s\n", self.dli_fname ? self.dli_fname : "?", kPrivilegedPort,
                 bound ? "BOUND" : std::strerror(error));
    std::fclose(file);
  }
  close(fd);
}

}  // namespace

class BindProbeStylePlugin : public QStylePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QStyleFactoryInterface" FILE "BindProbe.json")

 public:
  QStyle* create(const QString&) override { return nullptr; }
};

#include "BindProbe.moc"
