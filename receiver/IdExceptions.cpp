/*
 * Builds the message texts that contain numbers and passes each finished string to the base class.
 */
#include "IdExceptions.h"

#include "SocketErrorText.h"

EIdSocketError::EIdSocketError(int errorCode)
    : EIdException("Socket Error # " + std::to_string(errorCode) + "\r\n" +
                   SocketErrorText(errorCode)),
      errorCode_(errorCode) {}

// BindInRange raises this for a reversed range, so the text may read "(6000 - 5000)".
EIdInvalidPortRange::EIdInvalidPortRange(int portMin, int portMax)
    : EIdSocketHandleError("Invalid Port Range (" + std::to_string(portMin) + " - " +
                           std::to_string(portMax) + ")") {}

// Every port tried was in use; another bind failure ends the search as EIdSocketError.
EIdCanNotBindPortInRange::EIdCanNotBindPortInRange(int portMin, int portMax)
    : EIdSocketHandleError("Can not bind in port range (" + std::to_string(portMin) + " - " +
                           std::to_string(portMax) + ")") {}
