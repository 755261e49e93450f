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
  // Each mapping on its own, "<start address> <name>", to see which one grows: resident kB, and
  // of those the anonymous ones (written copies of file pages count there too).
  std::map<std::string, std::pair<long long, long long>> byRegionKb;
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
  std::string region;
  while (std::fgets(line, sizeof line, file)) {
    long long kb = 0;
    if (std::sscanf(line, "Rss: %lld kB", &kb) == 1) {
      result.totalKb += kb;
      result.byMappingKb[current] += kb;
      result.byRegionKb[region].first += kb;
      continue;
    }
    if (std::sscanf(line, "Anonymous: %lld kB", &kb) == 1) {
      result.byRegionKb[region].second += kb;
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
    region = std::string(line, size_t(dash - line)) + " " + current;
  }
  std::fclose(file);
  return result;
}

// Each mapping's figures as lines "region <tag> <kB> <anonymous kB> <start> <name>", for a parent
// process to read.
inline void printResidentRegions(const ResidentMemory &memory, const char *tag)
{
  for (const auto &[region, kb] : memory.byRegionKb) {
    if (kb.first > 0)
      std::printf("region %s %lld %lld %s\n", tag, kb.first, kb.second, region.c_str());
  }
  std::fflush(stdout);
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
