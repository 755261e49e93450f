#pragma once

// Resident memory of a process, whole and per mapping, read from /proc/<pid>/smaps: what the
// memory bench compares between the application and a bare window.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace bench {

struct ResidentMemory {
  long long totalKb = 0;
  std::map<std::string, long long> byMappingKb; // file path, or [heap], [stack], [anon]
};

// "self" or a process id.
inline ResidentMemory readResidentMemory(const std::string &pid = "self")
{
  ResidentMemory result;
  std::FILE *file = std::fopen(("/proc/" + pid + "/smaps").c_str(), "r");
  if (!file)
    return result;
  char line[4096];
  std::string current = "[anon]";
  while (std::fgets(line, sizeof line, file)) {
    long long kb = 0;
    if (std::sscanf(line, "Rss: %lld kB", &kb) == 1) {
      result.totalKb += kb;
      result.byMappingKb[current] += kb;
      continue;
    }
    // A mapping's header: "start-end perms offset dev inode [path]"; field lines start with a
    // capitalised name and a colon.
    const char *dash = std::strchr(line, '-');
    const char *colon = std::strchr(line, ':');
    if (!dash || (colon && colon < dash))
      continue;
    char path[4096] = {0};
    if (std::sscanf(line, "%*s %*s %*s %*s %*s %4095[^\n]", path) == 1 && path[0] != '\0')
      current = path;
    else
      current = "[anon]";
  }
  std::fclose(file);
  return result;
}

// The figures as lines "map <kB> <name>" and "rss <kB>", for a parent process to read.
inline void printResidentMemory(const ResidentMemory &memory)
{
  for (const auto &[name, kb] : memory.byMappingKb) {
    if (kb > 0)
      std::printf("map %lld %s\n", kb, name.c_str());
  }
  std::printf("rss %lld\n", memory.totalKb);
  std::fflush(stdout);
}

} // namespace bench
