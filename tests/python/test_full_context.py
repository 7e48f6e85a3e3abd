"""get_context on a realistic method: every analysis answers, none is null."""

import json

import vyr_utils

SERVICE = '''\
"""Orders and their payment."""
import logging
from typing import Optional

from shop.models import Order, Customer

log = logging.getLogger(__name__)


class PaymentError(Exception):
    pass


class OrderService:
    """Places orders for customers."""

    @staticmethod
    def _audit(order):
        return order

    @log_calls(level="info")
    def place_order(self, customer: Customer, payload: dict, retries: int = 1) -> Optional[Order]:
        """Creates the order and charges the customer."""
        amount = payload["amount"]
        note = payload.get("note")
        order = Order(customer, amount)
        try:
            self.gateway.charge(customer, amount)
        except PaymentError as error:
            log.error("payment failed: %s", error)
            raise
        if amount < 0:
            raise ValueError("negative amount")
        return validate(self._audit(order))


class PriorityOrderService(OrderService):
    pass
'''

MODELS = '''\
class Order:
    def __init__(self, customer, amount):
        self.customer = customer
        self.amount = amount


class Customer:
    pass


def validate(order):
    return order
'''

CHECKOUT = '''\
from shop import service


def checkout(customer, payload):
    return service.OrderService().place_order(customer, payload)
'''

TEST = '''\
from shop.service import OrderService


def test_place_order():
    assert OrderService().place_order(None, {"amount": 1}) is None
'''


def test_a_realistic_method_gets_all_fifteen_analyses(tmp_path, monkeypatch, write_file):
    write_file("shop/__init__.py", "")
    write_file("shop/service.py", SERVICE)
    write_file("shop/models.py", MODELS)
    write_file("shop/checkout.py", CHECKOUT)
    write_file("tests/test_service.py", TEST)
    monkeypatch.chdir(tmp_path)

    text = vyr_utils.get_context("shop/service.py", "place_order", "OrderService")
    context = json.loads(text)

    assert list(context) == sorted(context) and len(context) == 15
    assert [key for key, value in context.items() if value is None] == []

    assert {hit["file"] for hit in context["call_sites"]} == {
        str(tmp_path / "shop/checkout.py"), str(tmp_path / "tests/test_service.py")}
    assert sorted(context["imports_used"]) == ["logging", "shop.models", "typing"]
    assert context["param_shapes"] == {"payload": ["amount", "note"]}
    assert [hit["content"] for hit in context["class_definitions"]] == [
        "class Customer:", "class Order:", "class OrderService:"]
    assert [hit["content"] for hit in context["inheritors"]] == [
        "class PriorityOrderService(OrderService):"]
    assert context["existing_tests"] == [str(tmp_path / "tests/test_service.py")]
    assert context["related_files"] == [str(tmp_path / "shop/checkout.py")]
    assert [c["name"] for c in context["file_outline"]["classes"]] == [
        "PaymentError", "OrderService", "PriorityOrderService"]
    assert context["decorators"] == ["@log_calls(level='info')"]
    assert context["docstrings"] == {
        "method": "Creates the order and charges the customer.",
        "class": "Places orders for customers.",
        "module": "Orders and their payment.",
    }
    assert context["type_hints"] == {
        "customer": "Customer", "payload": "dict", "retries": "int", "_return": "Optional[Order]"}
    assert sorted(context["type_references"]) == ["Customer", "Order"]
    assert sorted(entry["name"] for entry in context["called_functions"]) == ["_audit", "validate"]
    assert [step["becomes"] for step in context["variable_flow"]["payload"]] == ["amount", "note"]
    [try_block] = context["exception_handling"]["try_blocks"]
    assert try_block["exceptions_caught"] == ["PaymentError"] and try_block["reraises"]
    assert [r["exception"] for r in context["exception_handling"]["raised_exceptions"]] == ["ValueError"]
