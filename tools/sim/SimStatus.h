#pragma once
// The outcome of a simulator's own operation (loading a file, laying out a
// folder): ok, or what went wrong.

#include <string>
#include <utility>

namespace vxsim {

class SimStatus {
public:
    static SimStatus ok() { return SimStatus(); }
    static SimStatus failed(std::string why) {
        SimStatus s;
        s.m_why = why.empty() ? "failed" : std::move(why);
        return s;
    }
    bool isOk() const { return m_why.empty(); }
    const std::string& why() const { return m_why; }

private:
    std::string m_why;
};

}  // namespace vxsim
