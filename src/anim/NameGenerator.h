#pragma once
// Unique names: a prefix, a counter from 1, then "_split_".
#include <cstdint>
#include <string>
#include <utility>

class NameGenerator {
public:
    explicit NameGenerator(std::string prefix) : prefix_(std::move(prefix)) {}
    std::string Generate() { return prefix_ + std::to_string(next_++) + "_split_"; }

private:
    std::string prefix_;
    uint64_t next_ = 1;
};
