#pragma once

#include <cctype>
#include <string>
#include <string_view>

// Names for the cases of a parameterised test, made from the label of the
// table row, so that CTest lists "Login/LoginFailureTest.ReportsQuitsAndCloses/
// user_refused" instead of a dump of the row's bytes. GoogleTest allows only
// letters, digits and '_' there.
class CTestNames {
public:
    static std::string FromLabel(std::string_view label) {
        std::string name;
        for (char c : label)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name.empty() ? "_" : name;
    }

    // The name generator for INSTANTIATE_TEST_SUITE_P of rows with a `label`.
    struct ByLabel {
        template <class Info> std::string operator()(const Info& info) const {
            return FromLabel(info.param.label);
        }
    };
};
