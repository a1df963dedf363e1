#include "Trade/VXTrade/Order/InsertOrderInfo.h"

#include "Include/VXLog.h"

char getTimeType(OrderConditionType condition) {
    switch (condition) {
    case OrderConditionType::GFD:
    case OrderConditionType::BestOneToLimit:
    case OrderConditionType::BestFiveToLimit: return '3';
    case OrderConditionType::GIS: return '2';
    case OrderConditionType::FOK:
    case OrderConditionType::FAK:
    case OrderConditionType::BestOneFAK:
    case OrderConditionType::BestFiveFAK: return '1';
    default: VX_ASSERT_FAIL(); return '3';
    }
}

char getVolumeType(OrderConditionType condition) {
    switch (condition) {
    case OrderConditionType::FOK: return '3';
    case OrderConditionType::GFD:
    case OrderConditionType::FAK:
    case OrderConditionType::GIS:
    case OrderConditionType::BestOneFAK:
    case OrderConditionType::BestOneToLimit:
    case OrderConditionType::BestFiveFAK:
    case OrderConditionType::BestFiveToLimit: return '1';
    default: VX_ASSERT_FAIL(); return '1';
    }
}
