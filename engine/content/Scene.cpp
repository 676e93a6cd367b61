/*
 * Supplies the scene loader's formatted exceptions and its registration of variables, in a full
 * list and by name.
 */
#include "engine/content/Scene.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Nimbo {

Scene::xSceneException::xSceneException(const char* message)
{
    // Longer messages are cut to the buffer.
    const std::size_t length = message ? std::min(std::strlen(message), sizeof m_message - 1) : 0;
    if (length)
        std::memcpy(m_message, message, length);
    m_message[length] = '\0';
}

void Scene::Fail(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Cut to 1023 characters here, then to 254 by the exception, which copies the text because
    // this buffer ends with the throw.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    throw xSceneException(buffer);
}

void Scene::AddVariable(const std::string& name, const std::shared_ptr<Variable>& variable)
{
    if (!variable)
        return;
    m_allVariables.push_back(variable);
    // emplace leaves an existing name untouched, so the first definition stays.
    m_variables.emplace(name, variable);
}

} // namespace Nimbo
