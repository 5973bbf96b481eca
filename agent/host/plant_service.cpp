// The named plant's service: SLMP, the state file written whole and renamed over the old one,
// the status file and the requests of `morvane plant`.
#include "host/plant_service.h"

#include <CLI/CLI.hpp>

#if MORVANE_AGENT_WITH_SIM
#include <morvane/sim/plant.h>
#include <morvane/slmp/service.h>
#endif

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "host/agent.h"
#include "host/simulated_plant.h"
#include "transport/endpoint.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#define MORVANE_GETPID _getpid
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#define MORVANE_GETPID getpid
#endif

namespace Morvane::agent {

namespace {

using namespace std::chrono_literals;

// How often the service looks for a request and rewrites its status.
constexpr auto requestPoll = 200ms;
constexpr auto statusPeriod = 1s;
// How long `morvane plant` waits for the plant's reply, and for a stopped plant to go.
constexpr auto replyLimit = 10s;

// Writes `text` to a new file beside `path`, makes it reach the disk, then renames it over
// `path`: a process killed at any moment leaves the old file or the new one, never half of one.
void writeWhole(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path fresh = path.string() + ".new";
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fresh.string().c_str(), "wb"),
                                                         &std::fclose);
    if (!file) throw std::runtime_error("cannot write " + fresh.string());
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
                         std::fflush(file.get()) == 0;
#ifdef _WIN32
    const bool synced = _commit(_fileno(file.get())) == 0;
#else
    const bool synced = ::fsync(::fileno(file.get())) == 0;
#endif
    if (!written || !synced) throw std::runtime_error("cannot write " + fresh.string());
  }
#ifdef _WIN32
  if (MoveFileExW(fresh.wstring().c_str(), path.wstring().c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    throw std::runtime_error("cannot replace " + path.string());
  }
#else
  std::filesystem::rename(fresh, path);
#endif
}

// A termination signal to the process, which the agent's listener takes as its end; the
// process, not this thread, so that the thread that waits for signals gets it.
void endThisProcess() {
#ifdef _WIN32
  std::raise(SIGTERM);
#else
  ::kill(::getpid(), SIGTERM);
#endif
}

// Whether another agent holds the plant's endpoint now (Linux: its lock file). The service
// starts before the listener takes the endpoint, and must not touch another's state or status.
bool servedByAnother(const std::string& name) {
#ifdef _WIN32
  // A pipe of that name exists while an agent serves it (busy or waiting for a client).
  const std::wstring pipe = transport::pipeName(plantEndpoint(name));
  if (WaitNamedPipeW(pipe.c_str(), 1) != 0) return true;
  return GetLastError() != ERROR_FILE_NOT_FOUND;
#else
  const std::string lock = transport::userEndpoint(plantEndpoint(name)).lock;
  const int descriptor = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return false;  // the listener reports what is wrong with it
  const bool held = ::flock(descriptor, LOCK_EX | LOCK_NB) != 0;
  ::close(descriptor);
  return held;
#endif
}

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string address(const std::optional<std::array<uint8_t, 4>>& ip) {
  if (!ip) return "-";
  return std::to_string((*ip)[0]) + "." + std::to_string((*ip)[1]) + "." +
         std::to_string((*ip)[2]) + "." + std::to_string((*ip)[3]);
}

}  // namespace

std::string plantEndpoint(const std::string& name) { return "plant-" + name; }

std::filesystem::path plantFile(const std::string& name, const std::string& kind) {
  return transport::startedAgentLog().parent_path() / (plantEndpoint(name) + "." + kind);
}

void addPlantServiceOptions(CLI::App& app, PlantServiceSettings& settings) {
  app.add_flag_callback(
      "--plant-status", [&settings] { settings.request = "status"; },
      "print the status of the plant that --plant names, which an agent serves");
  app.add_flag_callback(
      "--plant-stop", [&settings] { settings.request = "stop"; }, "stop the plant --plant names");
  app.add_option_function<std::string>(
      "--plant-save", [&settings](const std::string& file) { settings.request = "save " + file; },
      "have the plant --plant names save itself (scenario and memory) to FILE");
  app.add_option_function<std::string>(
      "--plant-load", [&settings](const std::string& file) { settings.request = "load " + file; },
      "have the plant --plant names load its CPUs' memory from FILE");
  app.add_option("--plant", settings.name,
                 "serve the simulated plant NAME (endpoint plant-NAME) until stopped, without "
                 "an idle end");
  app.add_option("--slmp", settings.slmpPort,
                 "answer SLMP on TCP and UDP PORT for the plant's first CPU (0: a free port)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--slmp-address", settings.slmpAddress,
                 "the address SLMP listens on (default 127.0.0.1, loopback only)");
  app.add_option("--slmp-max-clients", settings.slmpMaxClients, "TCP clients at once (64)")
      ->check(CLI::Range(1, 100000));
  app.add_option("--slmp-max-frame", settings.slmpMaxFrameBytes,
                 "largest SLMP request in bytes (8192)")
      ->check(CLI::Range(64, 65536));
  app.add_option("--slmp-idle-seconds", settings.slmpIdleSeconds,
                 "seconds an SLMP client may stay silent or leave its answer untaken (30)")
      ->check(CLI::Range(int64_t{1}, int64_t{86400}));
  app.add_option("--state", settings.stateFile,
                 "load the plant from FILE at start when it exists; save it there at a clean "
                 "stop and every --state-seconds");
  app.add_option("--state-seconds", settings.stateSeconds, "seconds between saves (10)")
      ->check(CLI::Range(int64_t{1}, int64_t{86400}));
}

int askPlant(const PlantServiceSettings& settings) {
  const auto status = plantFile(settings.name, "status");
  // A killed agent's status stays behind; the endpoint tells whether an agent serves.
  const bool served = std::filesystem::exists(status) && servedByAnother(settings.name);
  if (!served) {
    std::fprintf(stderr, "morvane-agent: no agent serves the plant %s\n", settings.name.c_str());
    return kExitEndpointServed;
  }
  if (settings.request == "status") {
    const std::string text = readWhole(status);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kExitDone;
  }
  const auto reply = plantFile(settings.name, "reply");
  std::error_code ignored;
  std::filesystem::remove(reply, ignored);
  writeWhole(plantFile(settings.name, "request"), settings.request);
  for (auto waited = 0ms; waited < replyLimit; waited += requestPoll) {
    std::this_thread::sleep_for(requestPoll);
    if (!std::filesystem::exists(reply)) continue;
    const std::string answer = readWhole(reply);
    std::filesystem::remove(reply, ignored);
    if (answer != "ok") {
      std::fprintf(stderr, "morvane-agent: the plant %s: %s\n", settings.name.c_str(),
                   answer.c_str());
      return 1;
    }
    // A stopped plant has gone once its status has.
    for (; settings.request == "stop" && std::filesystem::exists(status) && waited < replyLimit;
         waited += requestPoll) {
      std::this_thread::sleep_for(requestPoll);
    }
    return kExitDone;
  }
  std::fprintf(stderr, "morvane-agent: the plant %s gave no answer\n", settings.name.c_str());
  return kExitEndpointServed;
}

#if MORVANE_AGENT_WITH_SIM
std::shared_ptr<sim::Plant> plantFromState(const PlantServiceSettings& settings) {
  if (!settings.stateFile || !std::filesystem::exists(*settings.stateFile)) return nullptr;
  return sim::Plant::fromFile(*settings.stateFile);
}

struct PlantService::Impl {
  Impl(std::shared_ptr<sim::Plant> p, PlantServiceSettings s, std::string from)
      : plant(std::move(p)), settings(std::move(s)), scenario(std::move(from)) {}

  void run() {
    auto lastStatus = std::chrono::steady_clock::now() - statusPeriod;
    auto lastSave = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex);
    while (!stopping) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastStatus >= statusPeriod) {
        writeStatus();
        lastStatus = now;
      }
      if (settings.stateFile && now - lastSave >= std::chrono::seconds(settings.stateSeconds)) {
        saveState();
        lastSave = now;
      }
      answerRequest();
      wake.wait_for(lock, requestPoll, [this] { return stopping; });
    }
  }

  void saveState() {
    try {
      writeWhole(*settings.stateFile, plant->toJson());
    } catch (const std::exception& error) {
      log(std::string("state not saved: ") + error.what());
    }
  }

  void writeStatus() {
    std::string text = "plant " + settings.name + "\nprocess " + std::to_string(MORVANE_GETPID()) +
                       "\nscenario " + scenario + "\nendpoint " + plantEndpoint(settings.name) +
                       "\n";
    text += slmp ? "slmp " + settings.slmpAddress + ":" + std::to_string(slmp->port()) +
                       " tcp udp, cpu " + plant->cpu(0).id + "\n"
                 : std::string("slmp none\n");
    text += settings.stateFile ? "state " + settings.stateFile->string() + " every " +
                                     std::to_string(settings.stateSeconds) + " s\n"
                               : std::string("state none\n");
    for (std::size_t i = 0; i < plant->cpuCount(); ++i) {
      const auto& cpu = plant->cpu(i);
      text += "cpu " + cpu.id + " " + cpu.model + " " + address(cpu.ipAddress) + "\n";
    }
    const std::string objects = hostedServerState();
    if (!objects.empty()) text += objects + "\n";
    if (slmp) {
      const auto counts = slmp->counts();
      text += "slmp clients " + std::to_string(counts.clients) + "\nslmp requests " +
              std::to_string(counts.requests) + "\nslmp dropped " + std::to_string(counts.dropped) +
              "\n";
    }
    text += "ticks " + std::to_string(plant->tickCount()) + "\n";
    const auto blocks = plant->counts(sim::Operation::BlockRead).calls +
                        plant->counts(sim::Operation::BlockWrite).calls;
    text += "block calls " + std::to_string(blocks) + "\n";
    try {
      writeWhole(plantFile(settings.name, "status"), text);
    } catch (const std::exception& error) {
      log(std::string("status not written: ") + error.what());
    }
  }

  // One request of `morvane plant`: "save PATH", "load PATH" or "stop"; the reply is "ok" or
  // "error: why".
  void answerRequest() {
    const auto requestFile = plantFile(settings.name, "request");
    if (!std::filesystem::exists(requestFile)) return;
    std::string request = readWhole(requestFile);
    while (!request.empty() && (request.back() == '\n' || request.back() == '\r'))
      request.pop_back();
    std::error_code ignored;
    std::filesystem::remove(requestFile, ignored);
    std::string reply = "ok";
    const auto space = request.find(' ');
    const std::string verb = request.substr(0, space);
    const std::string path = space == std::string::npos ? "" : request.substr(space + 1);
    try {
      if (verb == "save" && !path.empty()) {
        writeWhole(path, plant->toJson());
        log("plant saved to " + path);
      } else if (verb == "load" && !path.empty()) {
        // The CPUs stay those of the plant; the file gives their memory.
        plant->loadMemory(sim::Plant::fromFile(path)->memoryToJson(), path);
        log("plant memory loaded from " + path);
      } else if (verb == "stop") {
        log("stop asked by morvane plant stop");
        endThisProcess();
      } else {
        reply = "error: no such request: " + request;
      }
    } catch (const std::exception& error) {
      reply = std::string("error: ") + error.what();
    }
    try {
      writeWhole(plantFile(settings.name, "reply"), reply);
    } catch (const std::exception& error) {
      log(std::string("reply not written: ") + error.what());
    }
  }

  std::shared_ptr<sim::Plant> plant;
  PlantServiceSettings settings;
  std::string scenario;
  std::unique_ptr<slmp::Service> slmp;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::thread thread;
};

PlantService::PlantService(std::shared_ptr<sim::Plant> plant, PlantServiceSettings settings,
                           std::string scenario)
    : impl_(std::make_unique<Impl>(std::move(plant), std::move(settings), std::move(scenario))) {
  const PlantServiceSettings& s = impl_->settings;
  if (servedByAnother(s.name))
    throw PlantServedElsewhere("another agent serves the plant " + s.name);
  if (s.slmpPort) {
    slmp::ServiceSettings service;
    service.address = s.slmpAddress;
    service.port = *s.slmpPort;
    service.limits = {s.slmpMaxClients, s.slmpMaxFrameBytes,
                      std::chrono::seconds(s.slmpIdleSeconds)};
    service.log = [](const std::string& line) { log("slmp: " + line); };
    impl_->slmp = std::make_unique<slmp::Service>(impl_->plant, service);
    if (s.slmpAddress != "127.0.0.1" && s.slmpAddress != "::1") {
      log("slmp listens on " + s.slmpAddress +
          ", not on loopback alone: every host that reaches "
          "it can read and write the plant");
    }
    log("slmp on " + s.slmpAddress + ":" + std::to_string(impl_->slmp->port()) + " (tcp and udp)");
  }
  std::error_code ignored;
  std::filesystem::remove(plantFile(s.name, "request"), ignored);
  impl_->thread = std::thread([this] { impl_->run(); });
}

PlantService::~PlantService() {
  {
    const std::scoped_lock lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->thread.join();
  if (impl_->settings.stateFile) {
    impl_->saveState();
    log("state saved to " + impl_->settings.stateFile->string());
  }
  std::error_code ignored;
  std::filesystem::remove(plantFile(impl_->settings.name, "status"), ignored);
}
#endif

}  // namespace Morvane::agent
