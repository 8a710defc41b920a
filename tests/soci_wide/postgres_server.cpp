#include "postgres_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace soci_wide_testing {

namespace {

const char kPostgresBin[] = "/usr/lib/postgresql/15/bin/";
const char kSuperUser[] = "postgres";

// Runs a program without a shell, its output appended to a log file.
// Returns its exit status, or -1 when it could not run.
int Run(const std::vector<std::string>& args, const std::string& log_file) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_file.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool RunningAsRoot() { return geteuid() == 0; }

// PostgreSQL's own programs, run as the superuser account when we are root.
std::vector<std::string> PostgresCommand(const std::string& program) {
  std::vector<std::string> args;
  if (RunningAsRoot()) args = {"/sbin/runuser", "-u", kSuperUser, "--"};
  args.push_back(kPostgresBin + program);
  return args;
}

// Gives a folder to the account the server runs as.
void HandOver(const std::string& folder) {
  if (!RunningAsRoot()) return;
  const passwd* user = getpwnam(kSuperUser);
  if (user == nullptr)
    throw std::runtime_error("no 'postgres' user: is the postgresql package installed?");
  if (chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
    throw std::runtime_error("cannot hand " + folder + " to postgres: " + std::strerror(errno));
  }
}

// A loopback port nobody listens on right now.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(fd);
  if (!ok) throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

}  // namespace

PostgresServer::PostgresServer() {
  testing_support::WriteFile(dir_.path() / "odbc/odbcinst.ini",
                             "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nDebug=0\nCommLog=0\n");
  // The server's account must reach its folders inside ours.
  chmod(dir_.Utf8().c_str(), 0755);
  socket_dir_ = dir_.Utf8("pg");
  data_dir_ = dir_.Utf8("pg/data");
  if (mkdir(socket_dir_.c_str(), 0700) != 0)
    throw std::runtime_error("cannot create " + socket_dir_);
  HandOver(socket_dir_);
  Start();
}

PostgresServer::~PostgresServer() { Stop(); }

void PostgresServer::Start() {
  std::string log = dir_.Utf8("setup.log");
  std::vector<std::string> initdb = PostgresCommand("initdb");
  initdb.insert(initdb.end(), {"-D", data_dir_, "-U", kSuperUser, "-A", "trust", "-E", "UTF8",
                               "--locale=C", "--no-sync"});
  if (Run(initdb, log) != 0) throw std::runtime_error("initdb failed:\n" + Log());

  // Another program may take the port between our look and the server's
  // bind; other ports are tried before giving up.
  for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> start = PostgresCommand("pg_ctl");
    start.insert(start.end(),
                 {"-D", data_dir_, "-l", socket_dir_ + "/server.log", "-w", "-t", "60", "-o",
                  "-c listen_addresses=127.0.0.1 -p " + std::to_string(port_) + " -k " +
                      socket_dir_ + " -c fsync=off",
                  "start"});
    running_ = Run(start, log) == 0;
  }
  if (!running_) throw std::runtime_error("PostgreSQL did not start:\n" + Log());
}

void PostgresServer::Stop() {
  if (!running_) return;
  std::vector<std::string> stop = PostgresCommand("pg_ctl");
  stop.insert(stop.end(), {"-D", data_dir_, "-m", "immediate", "-w", "stop"});
  Run(stop, dir_.Utf8("setup.log"));
  running_ = false;
}

std::string PostgresServer::Log() const {
  return testing_support::ReadFile(dir_.path() / "setup.log") +
         testing_support::ReadFile(dir_.path() / "pg/server.log");
}

std::string PostgresServer::OdbcConnectionString() const {
  return "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(port_) +
         ";Database=postgres;UID=postgres;PWD=;";
}

namespace {

std::unique_ptr<PostgresServer>& SharedSlot() {
  static std::unique_ptr<PostgresServer> server;
  return server;
}

// Stops the shared server once every test of the program has run.
class SharedServerEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { SharedSlot().reset(); }
};

[[maybe_unused]] const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new SharedServerEnvironment);

}  // namespace

const PostgresServer& SharedPostgresServer() {
  std::unique_ptr<PostgresServer>& server = SharedSlot();
  if (!server) server = std::make_unique<PostgresServer>();
  return *server;
}

}  // namespace soci_wide_testing
