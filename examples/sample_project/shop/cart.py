"""A small shopping cart, the demo's subject."""

from dataclasses import dataclass, field
from typing import List, Optional


class OutOfStock(Exception):
    pass


@dataclass
class Item:
    name: str
    price: float
    quantity: int = 1


@dataclass
class Cart:
    items: List[Item] = field(default_factory=list)
    coupon: Optional[str] = None

    def add(self, item: Item, stock: int) -> None:
        """Adds an item when enough of it is in stock."""
        if item.quantity > stock:
            raise OutOfStock(item.name)
        self.items.append(item)

    def total(self, tax_rate: float = 0.2) -> float:
        """The price of everything in the cart, tax and coupon included."""
        subtotal = sum(item.price * item.quantity for item in self.items)
        if self.coupon == "HALF":
            subtotal /= 2
        return round(subtotal * (1 + tax_rate), 2)

    async def checkout(self, payment) -> str:
        return await payment.charge(self.total())


def format_price(amount: float) -> str:
    return f"{amount:.2f} EUR"
