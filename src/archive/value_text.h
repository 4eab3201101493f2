// Values as text, the way the logger's own software shows them: printf's "%g".
#pragma once

#include <string>

namespace vs {

// Appends the value as printf's "%g" writes it.
void AppendValueText(float value, std::string& out);

}  // namespace vs
