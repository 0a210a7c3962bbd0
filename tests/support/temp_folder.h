// A fresh temporary folder per test: the test runs inside it (chdir) and the
// folder is removed afterwards. Also small helpers to write and read whole
// files as bytes.
#pragma once

#include "files/files.h"
#include "tests/support/file_helpers.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <algorithm>

struct TempFolder {
  std::string path;
  std::string previous;

  TempFolder() {
    previous = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    std::filesystem::current_path(path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

// Writes bytes as the whole content of the file path.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole content of the file path ("" when it cannot be read).
inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::string();
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The names in the current folder, sorted, separated by blanks.
inline std::string FolderListing(const std::string& folder = ".") {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// Every line of a file as the line reader takes them.
inline std::vector<std::string> ReadFileLines(const std::string& path) {
  std::vector<std::string> lines;
  InputFile in;
  OpenForReading(in, path);
  while (!AtEndOfFile(in)) lines.push_back(ReadLine(in));
  CloseFile(in);
  return lines;
}
