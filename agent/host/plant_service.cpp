// The named plant's service: SLMP per CPU, the state file written whole and renamed over the old
// one, and the answers to the plant requests of `morvane plant`.
#include "host/plant_service.h"

#include <CLI/CLI.hpp>

#if MORVANE_AGENT_WITH_SIM
#include <morvane/sim/plant.h>
#include <morvane/sim/scenario_error.h>
#include <morvane/slmp/service.h>
#endif

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "host/agent.h"
#include "host/client_counts.h"
#include "host/plant_requests.h"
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

// How long a stopped plant waits for its answer to reach the asking client before it ends.
constexpr auto stopDelay = 200ms;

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

std::string address(const std::optional<std::array<uint8_t, 4>>& ip) {
  if (!ip) return "-";
  return std::to_string((*ip)[0]) + "." + std::to_string((*ip)[1]) + "." +
         std::to_string((*ip)[2]) + "." + std::to_string((*ip)[3]);
}

}  // namespace

std::string plantEndpoint(const std::string& name) { return "plant-" + name; }

void addPlantServiceOptions(CLI::App& app, PlantServiceSettings& settings) {
  app.add_flag_callback(
      "--plant-status", [&settings] { settings.request = protocol::Control::PlantStatus; },
      "print the status of the plant that --plant names, which an agent serves");
  app.add_flag_callback(
      "--plant-stop", [&settings] { settings.request = protocol::Control::PlantStop; },
      "stop the plant --plant names");
  app.add_option_function<std::string>(
      "--plant-save",
      [&settings](const std::string& file) {
        settings.request = protocol::Control::PlantSave;
        settings.requestFile = file;
      },
      "have the plant --plant names save itself (scenario and memory) to FILE");
  app.add_option_function<std::string>(
      "--plant-load",
      [&settings](const std::string& file) {
        settings.request = protocol::Control::PlantLoad;
        settings.requestFile = file;
      },
      "have the plant --plant names load its CPUs' memory from FILE");
  app.add_option("--plant", settings.name,
                 "serve the simulated plant NAME (endpoint plant-NAME) until stopped, without "
                 "an idle end");
  app.add_option(
         "--slmp", settings.slmpPort,
         "answer SLMP on TCP and UDP PORT for the plant's first CPU, in place of the port its "
         "scenario gives (0: a free port)")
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

#if MORVANE_AGENT_WITH_SIM
std::shared_ptr<sim::Plant> plantFromState(const PlantServiceSettings& settings) {
  if (!settings.stateFile || !std::filesystem::exists(*settings.stateFile)) return nullptr;
  return sim::Plant::fromFile(*settings.stateFile);
}

// What one SLMP service of the plant serves: the CPU and its port.
struct SlmpFace {
  sim::CpuIndex cpu = 0;
  std::unique_ptr<slmp::Service> service;
};

struct PlantService::Impl final : PlantRequests {
  Impl(std::shared_ptr<sim::Plant> p, PlantServiceSettings s, std::string from)
      : plant(std::move(p)), settings(std::move(s)), scenario(std::move(from)) {}

  // Every CPU with a port: the first one's from --slmp when given, else the scenario's.
  void startSlmp() {
    for (sim::CpuIndex cpu = 0; cpu < plant->cpuCount(); ++cpu) {
      const std::optional<uint16_t> port =
          cpu == 0 && settings.slmpPort ? settings.slmpPort : plant->cpu(cpu).slmpPort;
      if (!port) continue;
      slmp::ServiceSettings service;
      service.address = settings.slmpAddress;
      service.port = *port;
      service.cpu = cpu;
      service.limits = {settings.slmpMaxClients, settings.slmpMaxFrameBytes,
                        std::chrono::seconds(settings.slmpIdleSeconds)};
      const std::string id = plant->cpu(cpu).id;
      service.log = [prefix = "slmp " + id + ": "](const std::string& line) { log(prefix + line); };
      auto& face =
          slmp.emplace_back(SlmpFace{cpu, std::make_unique<slmp::Service>(plant, service)});
      log("slmp for cpu " + id + " on " + settings.slmpAddress + ":" +
          std::to_string(face.service->port()) + " (tcp and udp)");
    }
    const bool loopback = settings.slmpAddress == "127.0.0.1" || settings.slmpAddress == "::1";
    if (!slmp.empty() && !loopback) {
      log("slmp listens on " + settings.slmpAddress +
          ", not on loopback alone: every host that reaches it can read and write the plant");
    }
  }

  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      const auto now = std::chrono::steady_clock::now();
      if (stopAt && now >= *stopAt) {
        stopAt.reset();
        endThisProcess();
      }
      if (settings.stateFile && now - lastSaveTry >= std::chrono::seconds(settings.stateSeconds)) {
        lastSaveTry = now;
        lock.unlock();
        trySaveState();
        lock.lock();
      }
      auto next = lastSaveTry + std::chrono::seconds(settings.stateSeconds);
      if (stopAt) next = std::min(next, *stopAt);
      wake.wait_until(lock, next);
    }
  }

  // Writes the state file; throws std::runtime_error when it cannot.
  void saveState() {
    writeWhole(*settings.stateFile, plant->toJson());
    const std::scoped_lock lock(mutex);
    lastSave = std::chrono::steady_clock::now();
  }

  // Saves the state file, or logs why it could not: whether it saved.
  bool trySaveState() {
    try {
      saveState();
      return true;
    } catch (const std::exception& error) {
      log(std::string("state not saved: ") + error.what());
      return false;
    }
  }

  protocol::Writer answer(protocol::Control request, const std::string& path) override {
    using protocol::Control;
    using protocol::PlantFailure;
    switch (request) {
      case Control::PlantStatus:
        return protocol::plantDone(statusText());
      case Control::PlantSave:
        try {
          writeWhole(path, plant->toJson());
        } catch (const std::exception& error) {
          return protocol::plantRefused(PlantFailure::CannotWrite, error.what());
        }
        log("plant saved to " + path);
        return protocol::plantDone("saved to " + path);
      case Control::PlantLoad:
        return load(path);
      default:
        return stop();
    }
  }

  // The CPUs stay those of the plant; the file gives their memory.
  protocol::Writer load(const std::string& path) {
    using protocol::PlantFailure;
    try {
      plant->loadMemory(sim::Plant::fromFile(path)->memoryToJson(), path);
    } catch (const sim::ScenarioError& error) {
      // A file that cannot be read (or is too large) has no line of its own.
      if (error.line() == 0) return protocol::plantRefused(PlantFailure::CannotRead, error.what());
      return protocol::plantRefused(PlantFailure::BadFile, error.what());
    } catch (const std::exception& error) {
      return protocol::plantRefused(PlantFailure::CannotRead, path + ": " + error.what());
    }
    log("plant memory loaded from " + path);
    return protocol::plantDone("memory loaded from " + path);
  }

  // Saves the state file first, so that it is complete once the asking tool has its answer; the
  // process ends shortly after the answer has gone.
  protocol::Writer stop() {
    log("stop asked by morvane plant stop");
    std::optional<std::string> unsaved;
    if (settings.stateFile) {
      try {
        saveState();
      } catch (const std::exception& error) {
        unsaved = error.what();
      }
    }
    {
      const std::scoped_lock lock(mutex);
      stopAt = std::chrono::steady_clock::now() + stopDelay;
    }
    wake.notify_all();
    if (unsaved) {
      return protocol::plantRefused(protocol::PlantFailure::CannotWrite,
                                    "stopping without its state saved: " + *unsaved);
    }
    return protocol::plantDone("stopping");
  }

  std::string stateLine() {
    if (!settings.stateFile) return "state none\n";
    std::string line = "state " + settings.stateFile->string() + " every " +
                       std::to_string(settings.stateSeconds) + " s, ";
    const std::scoped_lock lock(mutex);
    if (!lastSave) return line + "not saved yet\n";
    const auto ago = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - *lastSave);
    return line + "last saved " + std::to_string(ago.count()) + " s ago\n";
  }

  std::string statusText() {
    std::string text = "plant " + settings.name + "\nprocess " + std::to_string(MORVANE_GETPID()) +
                       "\nscenario " + scenario + "\nendpoint " + plantEndpoint(settings.name) +
                       "\n";
    const ClientCounts clients = clientCounts();
    text += "agent clients " + std::to_string(clients.now) + " now, " +
            std::to_string(clients.sofar) + " so far\n";
    for (const SlmpFace& face : slmp) {
      const auto counts = face.service->counts();
      text += "slmp " + settings.slmpAddress + ":" + std::to_string(face.service->port()) +
              " tcp udp, cpu " + plant->cpu(face.cpu).id + ": clients " +
              std::to_string(counts.clients) + " now, frames " + std::to_string(counts.requests) +
              ", dropped " + std::to_string(counts.dropped) + "\n";
    }
    if (slmp.empty()) text += "slmp none\n";
    text += stateLine();
    for (std::size_t i = 0; i < plant->cpuCount(); ++i) {
      const auto& cpu = plant->cpu(i);
      text += "cpu " + cpu.id + " " + cpu.model + " " + address(cpu.ipAddress) + "\n";
    }
    const std::string objects = hostedServerState();
    if (!objects.empty()) text += objects + "\n";
    uint64_t calls = 0;
    for (std::size_t op = 0; op < sim::operationCount; ++op) {
      calls += plant->counts(static_cast<sim::Operation>(op)).calls;
    }
    text += "calls " + std::to_string(calls) + "\n";
    text += "ticks " + std::to_string(plant->tickCount()) + "\n";
    return text;
  }

  std::shared_ptr<sim::Plant> plant;
  PlantServiceSettings settings;
  std::string scenario;
  std::vector<SlmpFace> slmp;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::optional<std::chrono::steady_clock::time_point> stopAt;
  std::chrono::steady_clock::time_point lastSaveTry = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> lastSave;
  std::thread thread;
};

PlantService::PlantService(std::shared_ptr<sim::Plant> plant, PlantServiceSettings settings,
                           std::string scenario)
    : impl_(std::make_unique<Impl>(std::move(plant), std::move(settings), std::move(scenario))) {
  const PlantServiceSettings& s = impl_->settings;
  if (servedByAnother(s.name))
    throw PlantServedElsewhere("another agent serves the plant " + s.name);
  impl_->startSlmp();
  impl_->thread = std::thread([this] { impl_->run(); });
  answerPlantRequestsWith(impl_.get());
}

PlantService::~PlantService() {
  answerPlantRequestsWith(nullptr);
  {
    const std::scoped_lock lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->thread.join();
  if (impl_->settings.stateFile) {
    if (impl_->trySaveState()) log("state saved to " + impl_->settings.stateFile->string());
  }
}
#endif

}  // namespace Morvane::agent
