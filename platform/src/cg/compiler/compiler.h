// Inside the Cg compiler program: Cg source into SPIR-V.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxp::cg {

// The exit codes the runtime reads: any other means the compiler stopped.
inline constexpr int kCompiled = 0;  // SPIR-V words on standard output
inline constexpr int kRefused = 3;   // the listing on standard output
inline constexpr int kUsage = 2;

// Cg source -> SPIR-V. False with the listing when the source is refused.
bool CompileToSpirv(const std::string& source, const std::string& name, std::vector<uint32_t>& spirv,
                    std::string& listing);

// False with the listing when the preprocessed source holds a form the
// front end is known to crash on (screen.cpp).
bool ScreenSource(const std::string& preprocessed, const std::string& name, std::string& listing);

}  // namespace kxp::cg
