#pragma once

namespace quav {

// The text formats songs go out and come in as.
enum class ExportFormat { kCsv, kJsonl };

}  // namespace quav
