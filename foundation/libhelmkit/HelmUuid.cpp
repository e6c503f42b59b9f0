#include "foundation/libhelmkit/HelmUuid.h"

#include <boost/lexical_cast.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace libhelmkit {

std::string NewUuidText()
{
    boost::uuids::random_generator generator;
    return boost::lexical_cast<std::string>(generator());
}

}  // namespace libhelmkit
