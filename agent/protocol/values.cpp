// Texts and records in messages: each record is an array of its members in declared order.
#include "protocol/values.h"

namespace Morvane::protocol {

namespace {

// Reads the members of one record from its array with `read`, refusing members left over.
template <class Read>
void record(Reader& in, Read read) {
  Reader members = in.array();
  read(members);
  members.finish();
}

}  // namespace

void put(Writer& out, const String& text) {
  const std::span<uint8_t> room = out.binary(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    room[2 * i] = static_cast<uint8_t>(text[i] & 0xFFU);
    room[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8U);
  }
}

void get(Reader& in, String& text) {
  const std::span<const uint8_t> data = in.bytes();
  if (data.size() % 2 != 0) throw ProtocolError("a UTF-16 text of an odd number of bytes");
  String result(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < result.size(); ++i) {
    result[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8U);
  }
  text = std::move(result);
}

void put(Writer& out, const SYSTEMINFORMATION& record) {
  out.array(5);
  put(out, record.systemInformationNo);
  put(out, record.readOffset);
  put(out, record.readSize);
  put(out, record.optionInformation);
  out.array(static_cast<uint32_t>(record.optionData.size()));
  for (uint16_t value : record.optionData) put(out, value);
}

void get(Reader& in, SYSTEMINFORMATION& value) {
  record(in, [&](Reader& members) {
    get(members, value.systemInformationNo);
    get(members, value.readOffset);
    get(members, value.readSize);
    get(members, value.optionInformation);
    Reader option = members.array();
    for (uint16_t& element : value.optionData) get(option, element);
    option.finish();
  });
}

void put(Writer& out, const CcSlaveInfo& record) {
  out.array(13);
  put(out, record.StationNum);
  put(out, record.networkNo);
  put(out, record.rxOffset);
  put(out, record.rxSize);
  put(out, record.ryOffset);
  put(out, record.rySize);
  put(out, record.rwrOffset);
  put(out, record.rwrSize);
  put(out, record.rwwOffset);
  put(out, record.rwwSize);
  put(out, record.MakerCode);
  put(out, record.StationInfo);
  put(out, record.ccSlave);
}

void get(Reader& in, CcSlaveInfo& value) {
  record(in, [&](Reader& members) {
    get(members, value.StationNum);
    get(members, value.networkNo);
    get(members, value.rxOffset);
    get(members, value.rxSize);
    get(members, value.ryOffset);
    get(members, value.rySize);
    get(members, value.rwrOffset);
    get(members, value.rwrSize);
    get(members, value.rwwOffset);
    get(members, value.rwwSize);
    get(members, value.MakerCode);
    get(members, value.StationInfo);
    get(members, value.ccSlave);
  });
}

void put(Writer& out, const PlcUnitInfo& record) {
  out.array(9);
  put(out, record.IsIQR);
  put(out, record.SlotNum);
  put(out, record.XyTop);
  put(out, record.ProductNum);
  put(out, record.SerialNum);
  put(out, record.UnitType);
  put(out, record.IsEtherAndIEField);
  put(out, record.TotalNumbOfConnectedDevices);
  put(out, record.SlaveInfos);
}

void get(Reader& in, PlcUnitInfo& value) {
  record(in, [&](Reader& members) {
    get(members, value.IsIQR);
    get(members, value.SlotNum);
    get(members, value.XyTop);
    get(members, value.ProductNum);
    get(members, value.SerialNum);
    get(members, value.UnitType);
    get(members, value.IsEtherAndIEField);
    get(members, value.TotalNumbOfConnectedDevices);
    get(members, value.SlaveInfos);
  });
}

void put(Writer& out, const ProductNumInfo& record) {
  out.array(3);
  put(out, record.SlotNum);
  put(out, record.IoNum);
  put(out, record.ProductNum);
}

void get(Reader& in, ProductNumInfo& value) {
  record(in, [&](Reader& members) {
    get(members, value.SlotNum);
    get(members, value.IoNum);
    get(members, value.ProductNum);
  });
}

void put(Writer& out, const CPUINFO& record) {
  out.array(11);
  put(out, record.IpAddress);
  put(out, record.SubNetMask);
  put(out, record.MacAddress);
  put(out, record.ProductNum);
  put(out, record.cpuName);
  put(out, record.Label);
  put(out, record.Comment);
  put(out, record.CpuType);
  put(out, record.ConnectType);
  put(out, record.SeriesType);
  put(out, record.UnitList);
}

void get(Reader& in, CPUINFO& value) {
  record(in, [&](Reader& members) {
    get(members, value.IpAddress);
    get(members, value.SubNetMask);
    get(members, value.MacAddress);
    get(members, value.ProductNum);
    get(members, value.cpuName);
    get(members, value.Label);
    get(members, value.Comment);
    get(members, value.CpuType);
    get(members, value.ConnectType);
    get(members, value.SeriesType);
    get(members, value.UnitList);
  });
}

void put(Writer& out, const ECMOPEN& record) {
  out.array(29);
  for (int32_t member : {record.lNetworkNumber, record.lStationNumber, record.lUnitNumber,
                         record.lConnectUnitNumber, record.lIONumber, record.lCpuType}) {
    put(out, member);
  }
  put(out, record.lUnitType);
  put(out, record.lPacketType);
  put(out, record.lProtocolType);
  for (int32_t member : {record.lPortNumber, record.lBaudRate, record.lDataBits, record.lParity,
                         record.lStopBits, record.lControl}) {
    put(out, member);
  }
  put(out, record.lpszHostAddress);
  for (int32_t member :
       {record.lCpuTimeOut, record.lTimeOut, record.lSumCheck, record.lSourceNetworkNumber,
        record.lSourceStationNumber, record.lDestinationPortNumber, record.lDestinationIONumber,
        record.lConnectChannelNumber, record.lMultiDropChannelNumber, record.lThroughNetworkType,
        record.lIntelligentPreferenceBit, record.lDidPropertyBit, record.lDsidPropertyBit}) {
    put(out, member);
  }
}

void get(Reader& in, ECMOPEN& value) {
  record(in, [&](Reader& members) {
    for (int32_t* member : {&value.lNetworkNumber, &value.lStationNumber, &value.lUnitNumber,
                            &value.lConnectUnitNumber, &value.lIONumber, &value.lCpuType}) {
      get(members, *member);
    }
    get(members, value.lUnitType);
    get(members, value.lPacketType);
    get(members, value.lProtocolType);
    for (int32_t* member : {&value.lPortNumber, &value.lBaudRate, &value.lDataBits, &value.lParity,
                            &value.lStopBits, &value.lControl}) {
      get(members, *member);
    }
    get(members, value.lpszHostAddress);
    for (int32_t* member :
         {&value.lCpuTimeOut, &value.lTimeOut, &value.lSumCheck, &value.lSourceNetworkNumber,
          &value.lSourceStationNumber, &value.lDestinationPortNumber, &value.lDestinationIONumber,
          &value.lConnectChannelNumber, &value.lMultiDropChannelNumber, &value.lThroughNetworkType,
          &value.lIntelligentPreferenceBit, &value.lDidPropertyBit, &value.lDsidPropertyBit}) {
      get(members, *member);
    }
  });
}

}  // namespace Morvane::protocol
